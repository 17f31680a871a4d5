/*
 * Builds part names from a prefix and a number, and takes them apart again from the end, where the
 * ending and the digits have fixed lengths. Two kinds of reading stand side by side:
 * looks_like_part and prefix_of_part want the exact ending, while read_part_name also takes
 * changed names. The recovery functions build on the same layout, with a mark between prefix and
 * digits.
 */
#include "sets/part_names.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace textparts {

namespace {

constexpr std::string_view kPartEnding = ".txt";
constexpr std::string_view kRecoveryMark = ".r";
constexpr std::size_t kNumberAndEnding = 2 + kPartEnding.size();

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Just the name's side is lowered, so `ending` must be given in lower case.
bool ends_with_any_case(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lower(tail[i]) != ending[i]) return false;
    }
    return true;
}

// `stem` without a copy mark at its end: " (1)" or "(2)", a number in brackets.
std::string_view without_copy_mark(std::string_view stem) {
    if (!stem.ends_with(')')) return stem;
    // `open` walks back over the digits to just after the bracket: in "NAME07 (1)" it stops at the
    // 1, and the bracket and one space go, leaving "NAME07". Empty brackets, or digits with no
    // opening bracket, leave the stem whole.
    std::size_t open = stem.size() - 1;
    while (open > 0 && is_digit(stem[open - 1])) --open;
    if (open == 0 || open == stem.size() - 1 || stem[open - 1] != '(') return stem;
    std::string_view rest = stem.substr(0, open - 1);
    if (rest.ends_with(' ')) rest.remove_suffix(1);
    return rest;
}

}  // namespace

std::string part_number_text(int number) {
    // Holds for 0 to 99 only: 100 / 10 is 10, and '0' + 10 is no digit.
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

bool read_part_name(std::string_view name, PartName& part) {
    if (!ends_with_any_case(name, kPartEnding)) return false;
    // The copy mark stands before the ending, so the ending comes off first.
    const std::string_view stem =
        without_copy_mark(name.substr(0, name.size() - kPartEnding.size()));
    if (stem.size() < 2 || !is_digit(stem[stem.size() - 2]) || !is_digit(stem.back())) {
        return false;
    }
    part.prefix = stem.substr(0, stem.size() - 2);
    part.number = (stem[stem.size() - 2] - '0') * 10 + (stem.back() - '0');
    return true;
}

std::string recovery_part_file_name(std::string_view prefix, int number) {
    std::string name(prefix);
    name.append(kRecoveryMark);
    name.append(part_number_text(number));
    name.append(kPartEnding);
    return name;
}

bool read_recovery_part_name(std::string_view name, PartName& part) {
    PartName read;
    // "NAME.r03.txt" first reads as prefix "NAME.r" and number 3, then loses the mark. A prefix
    // that is the mark alone is refused, as no set name would be left. Reading into a local keeps
    // `part` untouched on failure.
    if (!read_part_name(name, read) || !ends_with_any_case(read.prefix, kRecoveryMark) ||
        read.prefix.size() == kRecoveryMark.size()) {
        return false;
    }
    read.prefix.resize(read.prefix.size() - kRecoveryMark.size());
    part = std::move(read);
    return true;
}

bool prefix_of_part(std::string_view name, std::string& prefix) {
    if (!looks_like_part(name)) return false;
    prefix = name.substr(0, name.size() - kNumberAndEnding);
    return true;
}

}  // namespace textparts
