#pragma once

#include <cstdint>

namespace textparts {

// The 150 byte values a set code character may take: 0x21-0x7E, then 0xA1-0xD8.
constexpr bool in_digit_alphabet(std::uint8_t c) {
    return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xD8);
}

}  // namespace textparts
