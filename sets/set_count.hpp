#pragma once

// The count a split's fit rests on: what the cut rule counts for a file (header and body
// characters, the closing ones left out), from which the number of parts follows for any
// part size. It needs the squeezed text's length only, so it counts pairs of the packed text
// instead of squeezing it: a run of k equal characters gives k div 2 pair symbols, taken
// greedily from the left as the squeezer takes them, and the last character, when no pair
// takes it, is the closing pending one. No file, no allocation; state carries across pieces.

#include <cstddef>
#include <cstdint>

#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "sets/fit.hpp"

namespace textparts {

class SetCount {
  public:
    // Counts whole blocks with the kernels of the active code path.
    explicit SetCount(std::int64_t header_length);

    // Takes packed text from [text, end); whatever follows its end mark is not counted.
    void add(const std::uint8_t* text, const std::uint8_t* end);
    // The encoder's sink: counts what `text` holds and empties it.
    bool write(OutBuffer& text) {
        add(text.data.data(), text.data.data() + text.held);
        text.held = 0;
        return true;
    }

    // What the cut rule counts so far; once the end mark is taken, the whole count. Until
    // then the last character counts as pending.
    [[nodiscard]] std::int64_t counted() const {
        const bool pending = characters_ > 0 && !last_paired_;
        return header_length_ + characters_ - pairs_ - (pending ? 1 : 0);
    }
    [[nodiscard]] std::int64_t parts_for(std::int64_t part_size) const {
        return textparts::parts_for(counted(), part_size);
    }
    [[nodiscard]] bool ended() const { return ended_; }

    // The most parts a file of `bytes` bytes can take, from its size alone.
    [[nodiscard]] static std::int64_t most_parts_for(std::int64_t header_length, std::int64_t bytes,
                                                     std::int64_t part_size) {
        return textparts::parts_for(longest_count_for(header_length, bytes), part_size);
    }

    // Blocks of characters from `text` on (text - 1 readable) that hold no end of the text,
    // their pairs added to `pairs`: the characters taken.
    using CountBlocks = std::size_t (*)(const std::uint8_t* text, const std::uint8_t* end,
                                        std::int64_t& pairs, bool& last_paired);

  private:
    void add_one(std::uint8_t c);

    std::int64_t header_length_;
    std::int64_t characters_ = 0;  // before the end mark
    std::int64_t pairs_ = 0;
    int last_ = -1;             // the last character taken, -1 before the first
    bool last_paired_ = false;  // it was the second of a pair
    bool ended_ = false;
    CountBlocks count_blocks_;
};

// The count of a file's bytes, taken in pieces of any size: the encoder driven into a
// SetCount.
class SetCountPass {
  public:
    explicit SetCountPass(std::int64_t header_length)
        : count_(header_length), encoder_(text_, count_) {}
    SetCountPass(const SetCountPass&) = delete;
    SetCountPass& operator=(const SetCountPass&) = delete;

    void take(const std::uint8_t* begin, const std::uint8_t* end) {
        (void)encoder_.take(begin, end);
    }
    // After the last piece; the count is whole then.
    void finish() { (void)encoder_.finish(); }
    [[nodiscard]] const SetCount& count() const { return count_; }

  private:
    OutBuffer text_;
    SetCount count_;
    EncoderDriver<SetCount> encoder_;
};

}  // namespace textparts
