/*
 * Turns the outcome of a name check, a length comparison or a checksum file reading into the rest
 * of a sentence. The two functions that take a check's result switch on its fault, and with no
 * fault they fall through to an empty string, which a caller can test for. Nothing here decides
 * what is wrong or keeps state.
 */
#include "sets/fault_words.hpp"

#include <array>
#include <cstdint>

namespace textparts {

namespace {

// The high four bits pick the first digit and the low four the second: byte 31 gives 1 and 15, so
// "0x1F". The array has no closing NUL, hence the explicit size.
std::string hex_byte(std::uint8_t byte) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const std::array<char, 4> text = {'0', 'x', kHex[byte >> 4U], kHex[byte & 15U]};
    return {text.data(), text.size()};
}

}  // namespace

std::string file_name_fault_words(std::string_view name, const FileNameCheck& check,
                                  std::string_view directory) {
    switch (check.fault) {
        case FileNameFault::none:
            break;
        case FileNameFault::empty:
            return "is empty";
        case FileNameFault::dot:
            return "names the " + std::string(directory) + " itself";
        case FileNameFault::dot_dot:
            return "names the " + std::string(directory) + " above";
        case FileNameFault::slash:
            return "holds a slash";
        case FileNameFault::backslash:
            return "holds a backslash";
        case FileNameFault::colon:
            return "holds a colon";
        case FileNameFault::control_byte:
            // `at` indexes the name that was checked, so the same name must be passed here.
            return "holds the control byte " + hex_byte(static_cast<std::uint8_t>(name[check.at]));
        case FileNameFault::device:
            return "is a device name on Windows";
        case FileNameFault::final_dot_or_space:
            // back() needs a name that is not empty; check_file_name returns `empty` before it can
            // reach this fault.
            return name.back() == '.' ? "ends in a dot (Windows drops it)"
                                      : "ends in a space (Windows drops it)";
    }
    return {};
}

std::string part_length_words(std::string_view held, std::string_view full) {
    // The count comes as text, so just "1" takes the singular; "0" gets "characters".
    return "holds " + std::string(held) + (held == "1" ? " character" : " characters") +
           " where the other parts before the last hold " + std::string(full);
}

std::string checksum_file_fault_words(const ChecksumFileReading& reading) {
    const std::string line = "line " + std::to_string(reading.line_number);
    switch (reading.fault) {
        case ChecksumFileFault::none:
            break;
        case ChecksumFileFault::no_line:
            return "holds no checksum line";
        case ChecksumFileFault::not_a_line:
            return "is not in the sha256sum format: " + line + " is no checksum line";
        case ChecksumFileFault::other_digest:
            return "is not a SHA-256 checksum file: " + line +
                   " holds a digest of another length than SHA-256's 64 hex digits";
        case ChecksumFileFault::more_than_one_line:
            return "holds more than one checksum line (" + line +
                   " is another), so which file the set rebuilds can't be told";
    }
    return {};
}

std::string other_character_set_words() {
    return "it looks like a part saved in another character set: save it again as Latin-1 or "
           "as UTF-8";
}

}  // namespace textparts
