/*
 * Fills one result for a candidate set code: a length mismatch returns before a character is
 * looked at, otherwise the first bad character sets the fault and its position.
 */
#include "sets/set_code_check.hpp"

#include "common/digit_alphabet.hpp"
#include "common/set_code.hpp"

namespace textparts {

SetCodeCheck check_set_code(std::span<const char32_t> characters) {
    SetCodeCheck check{SetCodeFault::none, characters.size(), 0};
    if (characters.size() != static_cast<std::size_t>(kSetCodeLength)) {
        check.fault = SetCodeFault::wrong_count;
        return check;
    }
    for (std::size_t at = 0; at < characters.size(); ++at) {
        const char32_t value = characters[at];
        // Tested before the narrowing cast below, which would wrap: U+0141 would be judged as
        // 0x41.
        if (value >= 0x100) {
            check.fault = SetCodeFault::no_byte;
        } else if (!in_digit_alphabet(static_cast<std::uint8_t>(value))) {
            check.fault = SetCodeFault::not_allowed;
        } else {
            continue;
        }
        check.at = at;
        return check;
    }
    return check;
}

}  // namespace textparts
