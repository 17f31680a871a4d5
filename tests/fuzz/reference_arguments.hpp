#pragma once

// Plain readings of what tparts takes on its command line, written from the grammar its help
// and README give, to check the parsers in cli/ against.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textparts::fuzz {

// A --size argument: `auto`; a level 0-7 (digits alone, no unit, no decimal point); or
// digits, then perhaps a point and digits, and an optional unit, k or K (thousand), m or M
// (million), g or G (billion), KiB, MiB or GiB (powers of 1024), for a whole number of 49 to
// 2147483647 characters, with at most one decimal more than the power of ten the unit reaches
// (nine at the most).
struct ReferenceSize {
    enum class Kind { automatic, characters, refused };

    Kind kind = Kind::refused;
    std::int64_t part_size = 0;  // for characters, a level's size too
};
ReferenceSize size_reference(std::string_view text);

// A --code argument as bytes (POSIX: each byte of the argument is itself): left to right, a
// backslash, an x and two hex digits are the byte they name; anything else is itself. Four
// bytes of 0x21-0x7E and 0xA1-0xD8 make a set code; nothing for any other result.
std::optional<std::string> set_code_reference(std::string_view argument);
// Whether the bytes themselves, taken as they are, make a set code.
bool is_set_code_reference(std::string_view bytes);

// For a path whose file name (the text behind the last '/') is NAMEnn.txt, nn two digits:
// the path without "nn.txt". Nothing for any other path.
std::optional<std::string> part_prefix_reference(std::string_view path);

}  // namespace textparts::fuzz
