#include "cli/split_options.hpp"

#include "cli/messages.hpp"
#include "common/digit_alphabet.hpp"
#include "common/set_code.hpp"
#include "settings/size_level.hpp"

namespace textparts::cli {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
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
        if (whole > kLargestPartSize) return refused + "is too large: at most 2147483647";
    }
    const bool has_whole = at > 0;
    if (at < number.size() && number[at] == '.') {
        for (++at; at < number.size() && is_digit(number[at]); ++at) {
            if (fraction_scale > multiplier) return refused + "has more decimals than it can use";
            fraction = fraction * 10 + (number[at] - '0');
            fraction_scale *= 10;
        }
    }
    if (!has_whole || at != number.size()) {
        return refused + "is not a level 0-7, a number of characters (20k, 1.4M) or auto";
    }
    if (fraction * multiplier % fraction_scale != 0) {
        return refused + "is not a whole number of characters";
    }
    const std::int64_t value = whole * multiplier + fraction * multiplier / fraction_scale;
    if (multiplier == 1 && fraction_scale == 1 && value < kSizeLevels) {
        choice = SizeChoice{false, part_size_for_level(static_cast<std::int32_t>(value))};
        return std::nullopt;
    }
    if (value < kSmallestPartSize) {
        return refused + "is too small: a part holds at least 49 characters";
    }
    if (value > kLargestPartSize) return refused + "is too large: at most 2147483647";
    choice = SizeChoice{false, value};
    return std::nullopt;
}

std::optional<std::string> check_set_code(std::string_view code) {
    const std::string refused = "set code '" + std::string(code) + "' ";
    if (code.size() != static_cast<std::size_t>(kSetCodeLength)) {
        return refused + "must be exactly four characters";
    }
    for (std::size_t i = 0; i < code.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(code[i]);
        if (!in_digit_alphabet(c)) {
            return refused + "holds " + describe_byte(c) + " as character " +
                   std::to_string(i + 1) +
                   ", which is not allowed (allowed are 0x21-0x7E and 0xA1-0xD8)";
        }
    }
    return std::nullopt;
}

}  // namespace textparts::cli
