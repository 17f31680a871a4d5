#pragma once

// The command line as UTF-8, whatever the system hands over: on Windows argv is in the
// narrow code page, which can't hold every name, so the wide command line is read instead.
// arguments_posix.cpp and arguments_windows.cpp are the two sides.

#include <string>
#include <string_view>
#include <vector>

namespace textparts::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv);

// One character of an argument that stands for bytes (the set code), as the system handed
// it over. On POSIX each byte of the argument is one, as given. Windows hands over
// characters, so there a character stands for the byte that shows as it: U+0000-U+00FF
// the byte of the same number (ISO 8859-1, which Windows' Western code page agrees with
// there), half-width katakana U+FF61-U+FF9F the bytes 0xA1-0xDF (the Japanese code page).
struct ArgumentCharacter {
    char32_t value;       // the byte, or above 0xFF a character that stands for none
    std::string written;  // the character as it stands in the argument, in UTF-8
};
inline constexpr char32_t kNoByte = 0x100;  // values from here on stand for no byte

std::vector<ArgumentCharacter> argument_characters(std::string_view argument);

}  // namespace textparts::cli
