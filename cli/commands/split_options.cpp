/*
 * Turns the text of split's size, set code and recovery arguments into values, or into the
 * sentence that says why the text is refused. The three parsers share one convention: an empty
 * optional means success, and a string is the complaint. Size and recovery put another parser's
 * verdict into words, while the set code is worked out here: the argument is cut into characters,
 * escapes are folded into single bytes, the values are checked, and only then are the bytes
 * stored.
 */
#include "cli/commands/split_options.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "cli/report/messages.hpp"
#include "cli/system/arguments.hpp"
#include "sets/file_names.hpp"
#include "sets/set_code_check.hpp"
#include "sets/size_choice.hpp"
#include "sets/size_levels.hpp"

namespace textparts::cli {

namespace {

constexpr std::string_view kAllowed = "(allowed are 0x21-0x7E and 0xA1-0xD8)";

// Letters of both cases are taken, so 'b' and 'B' give 11; -1 can't be mistaken for a digit, whose
// values run from 0 to 15.
int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The byte of a \xHH at `at`, or -1 when none stands there.
int escaped_byte(const std::vector<ArgumentCharacter>& characters, std::size_t at) {
    // An escape needs four characters: with four given, only `at` 0 passes, since 0 + 3 is the
    // last index.
    if (at + 3 >= characters.size() || characters[at].value != '\\' ||
        characters[at + 1].value != 'x') {
        return -1;
    }
    const int high = hex_value(characters[at + 2].value);
    const int low = hex_value(characters[at + 3].value);
    // For \xD8 this is 13 * 16 + 8 = 216. One bad digit refuses the whole escape, which then stays
    // as plain characters.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The characters with every \xHH taken as the one byte it stands for.
std::vector<ArgumentCharacter> take_escapes(const std::vector<ArgumentCharacter>& given) {
    std::vector<ArgumentCharacter> taken;
    taken.reserve(given.size());
    for (std::size_t at = 0; at < given.size(); ++at) {
        const int byte = escaped_byte(given, at);
        if (byte < 0) {
            taken.push_back(given[at]);
            continue;
        }
        // The escape is kept as typed too, so that a complaint can quote \xA1 instead of a raw
        // byte.
        std::string written;
        for (std::size_t i = at; i < at + 4; ++i) written += given[i].written;
        taken.push_back({static_cast<char32_t>(byte), written});
        // Three here and one from the loop step past the escape. Its result isn't scanned again:
        // \x5CxA1 gives a backslash, x, A and 1, four characters.
        at += 3;
    }
    return taken;
}

// The character as the message names it: as written, and what it stands for when that
// is not plain to see.
std::string describe(const ArgumentCharacter& character) {
    if (character.written.size() == 1) return describe_byte(static_cast<int>(character.value));
    // Room for the longest result: U+, eight hex digits and the closing null are 11.
    std::array<char, 16> number{};
    (void)std::snprintf(number.data(), number.size(),
                        character.value < kNoByte ? "0x%02X" : "U+%04X",
                        static_cast<unsigned>(character.value));
    return "'" + character.written + "' (" + number.data() + ")";
}

// Whether the system counted bytes where people see one character (UTF-8 on POSIX).
bool counts_bytes(const std::vector<ArgumentCharacter>& characters) {
    return std::any_of(characters.begin(), characters.end(), [](const ArgumentCharacter& c) {
        // An escape was written with four characters, so \xA1 doesn't count here although its
        // value is above 0x7F.
        return c.value >= 0x80 && c.written.size() == 1;
    });
}

}  // namespace

std::optional<std::string> parse_size(std::string_view text, SizeChoice& choice) {
    const std::string refused = "size '" + std::string(text) + "' ";
    // The qualified name reaches the parser outside cli, not this function of the same name.
    switch (textparts::parse_size(text, choice)) {
        case SizeFault::none:
            return std::nullopt;
        case SizeFault::not_a_size:
            return refused + "is not a level 0-" + std::to_string(kSizeLevels - 1) +
                   ", a number of characters (20k, 1.4M) or auto";
        case SizeFault::too_many_decimals:
            return refused + "has more decimals than it can use";
        case SizeFault::not_whole:
            return refused + "is not a whole number of characters";
        case SizeFault::too_small:
            return refused + "is neither a level nor a size: levels are 0-" +
                   std::to_string(kSizeLevels - 1) + " and sizes start at " +
                   std::to_string(kSmallestPartSize) + " characters";
        case SizeFault::too_large:
            return refused + "is too large: at most " + std::to_string(kLargestPartSize);
    }
    return refused + "is not a size";
}

std::optional<std::string> decode_set_code(std::string_view argument, std::string& code) {
    const std::string refused = "set code '" + escape_for_terminal(argument) + "' ";
    const std::vector<ArgumentCharacter> characters = take_escapes(argument_characters(argument));
    std::vector<char32_t> values;
    values.reserve(characters.size());
    for (const ArgumentCharacter& character : characters) values.push_back(character.value);
    const SetCodeCheck check = check_set_code(values);
    if (check.fault == SetCodeFault::wrong_count) {
        std::string reason = refused + "must be exactly four characters";
        // In UTF-8 a code of Ø123 is the five bytes C3 98 31 32 33, so a user who sees four
        // characters needs to be told why it is refused.
        if (counts_bytes(characters)) {
            reason += "; here each byte counts, and it has " + std::to_string(characters.size()) +
                      ": write a byte 0xA1-0xD8 as \\xA1 to \\xD8";
        }
        return reason;
    }
    if (check.fault != SetCodeFault::none) {
        // `values` runs parallel to `characters`, so the index of the refused value also finds its
        // written form; the message counts from 1.
        const std::string which =
            describe(characters[check.at]) + " as character " + std::to_string(check.at + 1);
        const std::string_view reason = check.fault == SetCodeFault::no_byte
                                            ? ", which stands for no byte "
                                            : ", which is not allowed ";
        return refused + "holds " + which + std::string(reason) + std::string(kAllowed);
    }
    std::string bytes;
    for (const char32_t value : values) bytes += static_cast<char>(value);
    // Stored only after the checks, so a refused argument leaves the caller's code as it was.
    code = bytes;
    return std::nullopt;
}

std::optional<std::string> parse_recovery(std::string_view text, RecoveryChoice& choice) {
    if (!recovery::read_recovery_choice(text, choice)) {
        return "recovery '" + std::string(text) + "' is not a number of recovery parts 1-" +
               std::to_string(kMaxRecoveryParts) + " or a percentage of the parts 1%-" +
               std::to_string(kMaxRecoveryPercent) + "% (like 3 or 10%)";
    }
    return std::nullopt;
}

}  // namespace textparts::cli
