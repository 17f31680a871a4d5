#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textparts::fuzz {

// Takes the fields of a fuzz input from its front. Past the end every number reads as 0 and
// every byte string as empty, so any input has a meaning.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size) {}
    explicit ByteReader(std::string_view text) : text_(text) {}

    std::uint8_t u8() {
        if (text_.empty()) return 0;
        const auto value = static_cast<std::uint8_t>(text_.front());
        text_.remove_prefix(1);
        return value;
    }
    // Little endian.
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::string_view bytes(std::size_t count) {
        const std::string_view taken = text_.substr(0, std::min(count, text_.size()));
        text_.remove_prefix(taken.size());
        return taken;
    }
    std::string_view rest() { return bytes(text_.size()); }
    [[nodiscard]] bool empty() const { return text_.empty(); }

  private:
    std::string_view text_;
};

}  // namespace textparts::fuzz
