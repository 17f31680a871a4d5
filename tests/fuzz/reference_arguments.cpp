#include "tests/fuzz/reference_arguments.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace textparts::fuzz {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text) {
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

constexpr std::array<std::int64_t, 8> kLevelSizes = {30000,   50000,   100000,  500000,
                                                     1000000, 1400000, 3000000, 5000000};
constexpr std::int64_t kSmallest = 49;
constexpr std::int64_t kLargest = 2147483647;

}  // namespace

ReferenceSize size_reference(std::string_view text) {
    using Kind = ReferenceSize::Kind;
    if (text == "auto") return {Kind::automatic, 0};
    std::size_t unit_zeros = 0;
    if (!text.empty()) {
        const char unit = text.back();
        unit_zeros = unit == 'k' || unit == 'K' ? 3 : unit == 'M' ? 6 : 0;
        if (unit_zeros > 0) text.remove_suffix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!all_digits(whole)) return {};
    if (point != std::string_view::npos && !all_digits(decimals)) return {};
    // One decimal more than the unit has zeros, to be told that it makes no whole number;
    // more are refused whatever they are.
    if (decimals.size() > unit_zeros + 1) return {};
    // The number of characters in digits: the decimals filled up to the unit's zeros, or
    // without the one beyond them, which must be a 0.
    std::string digits = std::string(whole) + std::string(decimals);
    if (decimals.size() > unit_zeros) {
        if (digits.back() != '0') return {};
        digits.pop_back();
    }
    digits.append(unit_zeros - std::min(decimals.size(), unit_zeros), '0');
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > 10) return {};
    const std::int64_t value = digits.empty() ? 0 : std::stoll(digits);
    if (unit_zeros == 0 && point == std::string_view::npos && value < 8) {
        return {Kind::characters, kLevelSizes[static_cast<std::size_t>(value)]};
    }
    if (value < kSmallest || value > kLargest) return {};
    return {Kind::characters, value};
}

std::optional<std::string> set_code_reference(std::string_view argument) {
    std::string code;
    for (std::size_t at = 0; at < argument.size(); ++at) {
        if (argument[at] == '\\' && at + 3 < argument.size() && argument[at + 1] == 'x' &&
            hex_digit(argument[at + 2]) >= 0 && hex_digit(argument[at + 3]) >= 0) {
            code +=
                static_cast<char>(hex_digit(argument[at + 2]) * 16 + hex_digit(argument[at + 3]));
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
    if (name.size() < 2 + kEnding.size() || !name.ends_with(kEnding)) return std::nullopt;
    const std::size_t number_at = path.size() - 2 - kEnding.size();
    if (!is_digit(path[number_at]) || !is_digit(path[number_at + 1])) return std::nullopt;
    return std::string(path.substr(0, number_at));
}

}  // namespace textparts::fuzz
