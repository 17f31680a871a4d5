#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textparts::recovery {

// The bytes a channel may add to a part that carry nothing: CR, LF and spaces. A part's
// characters, its hash and its place in the code are what is left without them.
constexpr bool is_skipped(std::uint8_t b) {
    return b == '\r' || b == '\n' || b == ' ';
}

// The first skipped byte in [begin, end), or end: eight bytes at a time, since a part's
// characters hold none but where a channel broke its lines.
inline const std::uint8_t* first_skipped(const std::uint8_t* begin, const std::uint8_t* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHighs = 0x8080808080808080U;
    const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (end - begin >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, begin, sizeof word);
        if ((has_zero(word ^ (kOnes * '\r')) | has_zero(word ^ (kOnes * '\n')) |
             has_zero(word ^ (kOnes * ' '))) != 0) {
            break;
        }
        begin += 8;
    }
    while (begin != end && !is_skipped(*begin)) ++begin;
    return begin;
}

// Hands on a piece's characters in order, without the skipped bytes, in stretches: long
// stretches as they stand, short ones gathered first, so that a part broken into short lines
// is still coded in blocks.
class CharacterGather {
  public:
    template <typename Consume>
    void feed(const std::uint8_t* begin, const std::uint8_t* end, Consume&& consume) {
        while (begin != end) {
            const std::uint8_t* stretch = begin;
            begin = first_skipped(begin, end);
            const auto length = static_cast<std::size_t>(begin - stretch);
            if (length >= kDirect) {
                flush(consume);
                consume(stretch, length);
            } else {
                for (std::size_t done = 0; done < length;) {
                    if (held_ == gathered_.size()) flush(consume);
                    const std::size_t fits = std::min(length - done, gathered_.size() - held_);
                    std::memcpy(gathered_.data() + held_, stretch + done, fits);
                    held_ += fits;
                    done += fits;
                }
            }
            while (begin != end && is_skipped(*begin)) ++begin;
        }
    }
    template <typename Consume>
    void flush(Consume&& consume) {
        if (held_ > 0) consume(gathered_.data(), held_);
        held_ = 0;
    }

  private:
    static constexpr std::size_t kDirect = 512;
    std::array<std::uint8_t, 16384> gathered_{};
    std::size_t held_ = 0;
};

}  // namespace textparts::recovery
