#pragma once

#include <cstdint>

namespace textparts {

// Packed text: every three bytes become four characters '0'+value of six bits each; runs of
// three or more equal bytes at a record start become run records; one end mark closes it.
// The codec writes and reads it, and part files carry it.
namespace packed {

inline constexpr std::uint8_t kDataBase = '0';      // data character of value 0
inline constexpr std::uint8_t kFinalRunMark = '|';  // a run that reaches the end
inline constexpr std::uint8_t kRunMark = '}';       // a run record; inside a count, +77
inline constexpr std::uint8_t kEndMark = '~';
// A byte packed text never holds; a reader of packed text stops at it as at the end mark.
inline constexpr std::uint8_t kEndByte = 0xFF;
inline constexpr std::int64_t kCountStep = 77;  // what each '}' of a count field adds

constexpr std::uint8_t data_char(std::uint32_t value) {
    return static_cast<std::uint8_t>(kDataBase + value);
}

constexpr bool ends_text(std::uint8_t c) {
    return c == kEndMark || c == kEndByte;
}

// The most characters packed text of `bytes` bytes can take, end mark included: a group
// takes 4 characters for 3 bytes, a run record at most 5 for 4, and an end record at most
// 4/3 of its bytes and 5/3 more (3 for a one-byte tail, 5 for a final run of 3).
constexpr std::int64_t longest_text_for(std::int64_t bytes) {
    return (4 * bytes + 5) / 3;
}

}  // namespace packed

}  // namespace textparts
