#include "sets/size_choice.hpp"

#include <array>

#include "sets/size_levels.hpp"

namespace textparts {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

struct Unit {
    std::string_view suffix;
    std::int64_t multiplier;
};

// The units a number of characters may end in.
constexpr std::array<Unit, 9> kUnits = {{{"KiB", 1024},
                                         {"MiB", std::int64_t{1024} * 1024},
                                         {"GiB", std::int64_t{1024} * 1024 * 1024},
                                         {"k", 1000},
                                         {"K", 1000},
                                         {"m", 1000000},
                                         {"M", 1000000},
                                         {"g", 1000000000},
                                         {"G", 1000000000}}};

// The multiplier of the unit `number` ends in, taken off it; 1 for none.
std::int64_t take_unit(std::string_view& number) {
    for (const Unit& unit : kUnits) {
        if (number.ends_with(unit.suffix)) {
            number.remove_suffix(unit.suffix.size());
            return unit.multiplier;
        }
    }
    return 1;
}

// Decimals past this many could overflow the product with the largest unit.
constexpr std::int64_t kMostDecimalsScale = 1000000000;

}  // namespace

SizeFault parse_size(std::string_view text, SizeChoice& choice) {
    if (text == "auto") {
        choice = SizeChoice{};
        return SizeFault::none;
    }
    std::string_view number = text;
    const std::int64_t multiplier = take_unit(number);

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
            if (fraction_scale > multiplier || fraction_scale >= kMostDecimalsScale)
                return SizeFault::too_many_decimals;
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
