#include "sets/part_names.hpp"

#include <array>
#include <cstddef>

namespace textparts {

namespace {

constexpr std::string_view kPartEnding = ".txt";
constexpr std::size_t kNumberAndEnding = 2 + kPartEnding.size();

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string part_number_text(int number) {
    const std::array<char, 2> digits = {static_cast<char>('0' + number / 10),
                                        static_cast<char>('0' + number % 10)};
    return {digits.data(), digits.size()};
}

std::string part_file_name(std::string_view prefix, int number) {
    std::string name(prefix);
    name.append(part_number_text(number));
    name.append(kPartEnding);
    return name;
}

bool looks_like_part(std::string_view name) {
    if (name.size() < kNumberAndEnding || !name.ends_with(kPartEnding)) return false;
    const std::size_t number_at = name.size() - kNumberAndEnding;
    return is_digit(name[number_at]) && is_digit(name[number_at + 1]);
}

bool is_first_part_name(std::string_view name) {
    return name.ends_with(part_format::kFirstPartSuffix);
}

bool prefix_of_part(std::string_view name, std::string& prefix) {
    if (!looks_like_part(name)) return false;
    prefix = name.substr(0, name.size() - kNumberAndEnding);
    return true;
}

}  // namespace textparts
