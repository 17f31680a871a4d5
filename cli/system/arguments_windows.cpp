/*
 * Turns the wide command line into UTF-8 arguments and takes an argument apart into characters for
 * the set code. The second step relies on the well-formed UTF-8 of the first: it cuts off one
 * sequence at a time and decodes it. Half-width katakana are then mapped to their bytes, while the
 * text as written stays beside the value.
 */
#include "cli/system/arguments.hpp"

#include <windows.h>

#include <shellapi.h>

#include "cli/system/wide_text_windows.hpp"

namespace textparts::cli {

namespace {

constexpr char32_t kFirstHalfWidthKatakana = 0xFF61;
constexpr char32_t kLastHalfWidthKatakana = 0xFF9F;
constexpr char32_t kFirstKatakanaByte = 0xA1;

// The bytes of one UTF-8 sequence at the start of `text`, as many as it holds. The text
// comes from to_utf8, so it is well formed.
std::size_t sequence_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return length < text.size() ? length : text.size();
}

char32_t code_point(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence.front());
    if (sequence.size() == 1) return lead;
    // The mask takes the length marks off the lead byte: for three bytes 0x7F >> 3 is 0x0F, which
    // leaves its low four bits.
    char32_t value = lead & (0x7FU >> sequence.size());
    for (const char c : sequence.substr(1)) {
        value = (value << 6U) | (static_cast<unsigned char>(c) & 0x3FU);
    }
    return value;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the command line can't be split, the narrow arguments are used as they are.
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    (void)LocalFree(wide);
    return arguments;
}

std::vector<ArgumentCharacter> argument_characters(std::string_view argument) {
    std::vector<ArgumentCharacter> characters;
    while (!argument.empty()) {
        const std::string_view sequence = argument.substr(0, sequence_length(argument));
        char32_t value = code_point(sequence);
        if (value >= kFirstHalfWidthKatakana && value <= kLastHalfWidthKatakana) {
            // U+FF71 gives 0xFF71 - 0xFF61 + 0xA1 = 0xB1.
            value = value - kFirstHalfWidthKatakana + kFirstKatakanaByte;
        }
        characters.push_back({value, std::string(sequence)});
        argument.remove_prefix(sequence.size());
    }
    return characters;
}

}  // namespace textparts::cli
