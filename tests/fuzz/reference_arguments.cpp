/*
 * Reads a size, a set code or a part's path straight from its text, each function on its own and
 * without shared state. A size goes from unit to digits to an exact fraction, and is then taken as
 * a level or held to the range. A set code is first unescaped and then checked by the same test
 * that serves raw bytes. Text that doesn't fit gives a refused size or an empty optional, not an
 * exception.
 */
#include "tests/fuzz/reference_arguments.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace textparts::fuzz {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text) {
    // all_of holds for an empty range, so the empty check is what refuses ".5k" and "5.".
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool in_set_code_alphabet(unsigned char c) {
    return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xD8);
}

// Indexed by the level itself: "0" gives 30000 and "7" gives 5000000.
constexpr std::array<std::int64_t, 8> kLevelSizes = {30000,   50000,   100000,  500000,
                                                     1000000, 1400000, 3000000, 5000000};
constexpr std::int64_t kSmallest = 49;
constexpr std::int64_t kLargest = 2147483647;

}  // namespace

ReferenceSize size_reference(std::string_view text) {
    using Kind = ReferenceSize::Kind;
    if (text == "auto") return {Kind::automatic, 0};
    struct Unit {
        std::string_view suffix;
        std::int64_t multiplier;
        std::size_t decimals;  // one more than the power of ten the unit reaches, at most 9
    };
    constexpr std::array<Unit, 9> kUnits = {{{"KiB", 1024, 4},
                                             {"MiB", 1048576, 7},
                                             {"GiB", 1073741824, 9},
                                             {"k", 1000, 4},
                                             {"K", 1000, 4},
                                             {"m", 1000000, 7},
                                             {"M", 1000000, 7},
                                             {"g", 1000000000, 9},
                                             {"G", 1000000000, 9}}};
    // Without a unit one decimal is allowed, so "100.0" is 100 characters.
    Unit unit{"", 1, 1};
    for (const Unit& candidate : kUnits) {
        if (text.ends_with(candidate.suffix)) {
            unit = candidate;
            text.remove_suffix(candidate.suffix.size());
            // One unit at most comes off: without the break "5Mk" would lose its k and then its M,
            // and pass as 5.
            break;
        }
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!all_digits(whole)) return {};
    if (point != std::string_view::npos && !all_digits(decimals)) return {};
    if (decimals.size() > unit.decimals) return {};
    // Leading zeros don't count towards the limit of ten digits. For zeros alone find_first_not_of
    // gives npos, which min turns into the size, leaving an empty view that is read as 0.
    const std::string_view significant =
        whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    // Eleven significant digits are past kLargest in whatever unit, and ten always fit stoll. With
    // nine decimals and the largest multiplier the product stays near 10^28, too big for 64 bits
    // but well inside __int128.
    if (significant.size() > 10) return {};
    // The number as a fraction over 10^decimals, times the unit: whole characters or none.
    __int128 numerator = significant.empty() ? 0 : std::stoll(std::string(significant));
    __int128 denominator = 1;
    for (const char digit : decimals) {
        numerator = numerator * 10 + (digit - '0');
        denominator *= 10;
    }
    numerator *= unit.multiplier;
    // "1.5k" is 15 * 1000 / 10 = 1500, while "1.0001k" is 10001000 / 10000, which leaves a
    // remainder and is refused.
    if (numerator % denominator != 0) return {};
    const __int128 value = numerator / denominator;
    // A level is told by its value, so "007" is level 7, but "7.0" is no level and falls below
    // kSmallest.
    if (unit.suffix.empty() && point == std::string_view::npos && value < 8) {
        return {Kind::characters, kLevelSizes[static_cast<std::size_t>(value)]};
    }
    if (value < kSmallest || value > kLargest) return {};
    return {Kind::characters, static_cast<std::int64_t>(value)};
}

std::optional<std::string> set_code_reference(std::string_view argument) {
    std::string code;
    for (std::size_t at = 0; at < argument.size(); ++at) {
        // All four characters of the escape must be there; a cut or malformed one stays as plain
        // characters.
        if (argument[at] == '\\' && at + 3 < argument.size() && argument[at + 1] == 'x' &&
            hex_digit(argument[at + 2]) >= 0 && hex_digit(argument[at + 3]) >= 0) {
            code +=
                static_cast<char>(hex_digit(argument[at + 2]) * 16 + hex_digit(argument[at + 3]));
            // Together with the loop's own step this passes the whole escape. The byte it gave
            // isn't read again: "\x5Cx41" becomes a backslash, x, 4 and 1, not "A".
            at += 3;
        } else {
            code += argument[at];
        }
    }
    if (!is_set_code_reference(code)) return std::nullopt;
    return code;
}

bool is_set_code_reference(std::string_view bytes) {
    return bytes.size() == 4 && std::all_of(bytes.begin(), bytes.end(), [](char c) {
               return in_set_code_alphabet(static_cast<unsigned char>(c));
           });
}

std::optional<std::string> part_prefix_reference(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    constexpr std::string_view kEnding = ".txt";
    // The length is checked on the name, not the path, so the two digits can't reach back over the
    // slash: "a/1.txt" is refused.
    if (name.size() < 2 + kEnding.size() || !name.ends_with(kEnding)) return std::nullopt;
    // "dir/a07.txt" has 11 characters, so the number is at 5 and the prefix is "dir/a". A bare
    // "07.txt" gives an empty prefix, which still counts as a part.
    const std::size_t number_at = path.size() - 2 - kEnding.size();
    if (!is_digit(path[number_at]) || !is_digit(path[number_at + 1])) return std::nullopt;
    return std::string(path.substr(0, number_at));
}

}  // namespace textparts::fuzz
