#include "sets/size_choice.hpp"

#include "sets/size_levels.hpp"

namespace textparts {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

SizeFault parse_size(std::string_view text, SizeChoice& choice) {
    if (text == "auto") {
        choice = SizeChoice{};
        return SizeFault::none;
    }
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
        if (whole > kLargestPartSize) return SizeFault::too_large;
    }
    const bool has_whole = at > 0;
    // A point needs decimals: "7." is no level, nor 7 characters.
    bool has_decimals = true;
    if (at < number.size() && number[at] == '.') {
        const std::size_t point = at;
        for (++at; at < number.size() && is_digit(number[at]); ++at) {
            if (fraction_scale > multiplier) return SizeFault::too_many_decimals;
            fraction = fraction * 10 + (number[at] - '0');
            fraction_scale *= 10;
        }
        has_decimals = at > point + 1;
    }
    if (!has_whole || !has_decimals || at != number.size()) return SizeFault::not_a_size;
    if (fraction * multiplier % fraction_scale != 0) return SizeFault::not_whole;
    const std::int64_t value = whole * multiplier + fraction * multiplier / fraction_scale;
    if (multiplier == 1 && fraction_scale == 1 && is_size_level(value)) {
        choice = SizeChoice{false, level_part_size(value)};
        return SizeFault::none;
    }
    if (value < kSmallestPartSize) return SizeFault::too_small;
    if (value > kLargestPartSize) return SizeFault::too_large;
    choice = SizeChoice{false, value};
    return SizeFault::none;
}

}  // namespace textparts
