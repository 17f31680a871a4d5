/*
 * Turns the texts of two split options into values: a part size and the four bytes of a set code.
 * Both parsers give a reason that can be shown as it is, or nothing, and they write their result
 * only on success, so a refused text leaves the caller's value as it was. The size is worked out
 * in whole numbers throughout. The code goes from the system's characters through the \xHH escapes
 * to a check of each byte against the digit alphabet.
 */
#include "cli/split_options.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "cli/arguments.hpp"
#include "cli/messages.hpp"
#include "common/digit_alphabet.hpp"
#include "common/set_code.hpp"
#include "sets/size_levels.hpp"

namespace textparts::cli {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr std::string_view kAllowed = "(allowed are 0x21-0x7E and 0xA1-0xD8)";

int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The byte of a \xHH at `at`, or -1 when none stands there.
int escaped_byte(const std::vector<ArgumentCharacter>& characters, std::size_t at) {
    // The length is tested first, so that the reads up to at + 3 stay inside the vector.
    if (at + 3 >= characters.size() || characters[at].value != '\\' ||
        characters[at + 1].value != 'x') {
        return -1;
    }
    const int high = hex_value(characters[at + 2].value);
    const int low = hex_value(characters[at + 3].value);
    // For \xA1 this is 10 * 16 + 1 = 161.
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
        // The four typed characters stay together in `written`, so that a message can quote the
        // escape as it was given.
        std::string written;
        for (std::size_t i = at; i < at + 4; ++i) written += given[i].written;
        taken.push_back({static_cast<char32_t>(byte), written});
        // The loop's own step makes the fourth. What an escape gives isn't read again: \x5Cx41
        // becomes a backslash, x, 4 and 1, not the one byte 0x41.
        at += 3;
    }
    return taken;
}

// The character as the message names it: as written, and what it stands for when that
// is not plain to see.
std::string describe(const ArgumentCharacter& character) {
    if (character.written.size() == 1) return describe_byte(static_cast<int>(character.value));
    std::array<char, 16> number{};
    (void)std::snprintf(number.data(), number.size(),
                        character.value < kNoByte ? "0x%02X" : "U+%04X",
                        static_cast<unsigned>(character.value));
    return "'" + character.written + "' (" + number.data() + ")";
}

// Whether the system counted bytes where people see one character (UTF-8 on POSIX).
bool counts_bytes(const std::vector<ArgumentCharacter>& characters) {
    // An é typed on POSIX comes as 0xC3 and 0xA9, each written as one byte. On Windows it is one
    // character whose UTF-8 takes two bytes, and an escape takes four, so neither counts here.
    return std::any_of(characters.begin(), characters.end(), [](const ArgumentCharacter& c) {
        return c.value >= 0x80 && c.written.size() == 1;
    });
}

}  // namespace

std::optional<std::string> parse_size(std::string_view text, SizeChoice& choice) {
    if (text == "auto") {
        choice = SizeChoice{};
        return std::nullopt;
    }
    const std::string refused = "size '" + std::string(text) + "' ";
    std::int64_t multiplier = 1;
    std::string_view number = text;
    if (!number.empty() && (number.back() == 'k' || number.back() == 'K')) multiplier = 1000;
    if (!number.empty() && number.back() == 'M') multiplier = 1000000;
    if (multiplier != 1) number.remove_suffix(1);

    // Whole digits, then decimals, exactly: 1.4M is 1400000, not a rounded double.
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    std::int64_t fraction_scale = 1;
    std::size_t at = 0;
    for (; at < number.size() && is_digit(number[at]); ++at) {
        whole = whole * 10 + (number[at] - '0');
        // Checked after every digit, so a long row of digits can't overflow `whole`.
        if (whole > kLargestPartSize) return refused + "is too large: at most 2147483647";
    }
    const bool has_whole = at > 0;
    // A point needs decimals: "7." is no level, nor 7 characters.
    bool has_decimals = true;
    if (at < number.size() && number[at] == '.') {
        const std::size_t point = at;
        for (++at; at < number.size() && is_digit(number[at]); ++at) {
            // The scale grows tenfold with each digit, so k takes at most four decimals and M
            // seven. This also keeps fraction * multiplier far below the 64-bit limit.
            if (fraction_scale > multiplier) return refused + "has more decimals than it can use";
            fraction = fraction * 10 + (number[at] - '0');
            fraction_scale *= 10;
        }
        has_decimals = at > point + 1;
    }
    if (!has_whole || !has_decimals || at != number.size()) {
        return refused + "is not a level 0-7, a number of characters (20k, 1.4M) or auto";
    }
    // 1.2345k is refused here: 2345 * 1000 leaves 5000 when divided by 10000.
    if (fraction * multiplier % fraction_scale != 0) {
        return refused + "is not a whole number of characters";
    }
    // For 1.4M this is 1 * 1000000 + 4 * 1000000 / 10 = 1400000.
    const std::int64_t value = whole * multiplier + fraction * multiplier / fraction_scale;
    // Only a number without suffix or decimals can be a level: 7.0 and 0.007k also come to 7, but
    // go on to the limits below and are too small.
    if (multiplier == 1 && fraction_scale == 1 && is_size_level(value)) {
        choice = SizeChoice{false, level_part_size(value)};
        return std::nullopt;
    }
    if (value < kSmallestPartSize) {
        return refused + "is too small: a part holds at least " +
               std::to_string(kSmallestPartSize) + " characters";
    }
    // The digit loop bounds only the number before its suffix: 3000M passes there and is caught
    // here.
    if (value > kLargestPartSize) return refused + "is too large: at most 2147483647";
    choice = SizeChoice{false, value};
    return std::nullopt;
}

std::optional<std::string> decode_set_code(std::string_view argument, std::string& code) {
    const std::string refused = "set code '" + std::string(argument) + "' ";
    const std::vector<ArgumentCharacter> characters = take_escapes(argument_characters(argument));
    if (characters.size() != static_cast<std::size_t>(kSetCodeLength)) {
        std::string reason = refused + "must be exactly four characters";
        if (counts_bytes(characters)) {
            reason += "; here each byte counts, and it has " + std::to_string(characters.size()) +
                      ": write a byte 0xA1-0xD8 as \\xA1 to \\xD8";
        }
        return reason;
    }
    std::string bytes;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t value = characters[i].value;
        const std::string which =
            describe(characters[i]) + " as character " + std::to_string(i + 1);
        // This has to come before the cast below, which would cut U+0141 down to 0x41, an allowed
        // byte.
        if (value >= kNoByte) {
            return refused + "holds " + which + ", which stands for no byte " +
                   std::string(kAllowed);
        }
        if (!in_digit_alphabet(static_cast<std::uint8_t>(value))) {
            return refused + "holds " + which + ", which is not allowed " + std::string(kAllowed);
        }
        bytes += static_cast<char>(value);
    }
    code = bytes;
    return std::nullopt;
}

}  // namespace textparts::cli
