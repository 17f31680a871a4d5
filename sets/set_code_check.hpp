#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace textparts {

// Why characters are no set code, or none.
enum class SetCodeFault : std::uint8_t {
    none,
    wrong_count,  // not exactly four characters
    no_byte,      // a character from U+0100 on, which stands for no byte
    not_allowed,  // a byte outside the digit alphabet
};

struct SetCodeCheck {
    SetCodeFault fault = SetCodeFault::none;
    std::size_t count = 0;  // the characters given
    std::size_t at = 0;     // the first refused character, from 0 (no_byte, not_allowed)
};

// Whether `characters` can be a set code, each the byte of its number below U+0100: the
// count first, then the first character that is no byte or not allowed.
SetCodeCheck check_set_code(std::span<const char32_t> characters);

}  // namespace textparts
