/*
 * Recognises a part by the end of its file name and cuts the number and ending off the path.
 */
#include "cli/part_name.hpp"

#include <cstddef>
#include <string_view>

#include "cli/system/paths.hpp"

namespace textparts::cli {

namespace {

constexpr std::string_view kPartEnding = ".txt";
constexpr std::size_t kNumberAndEnding = 6;  // two digits and ".txt"

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool prefix_of_part(const std::string& path, std::string& prefix) {
    const std::string name = from_path(to_path(path).filename());
    if (name.size() < kNumberAndEnding || !name.ends_with(kPartEnding)) return false;
    // The file name's length was checked, so both digits lie within it: "dir/a07.txt" has 11
    // characters, the number is at 5 and the prefix is "dir/a".
    const std::size_t number_at = path.size() - kNumberAndEnding;
    if (!is_digit(path[number_at]) || !is_digit(path[number_at + 1])) return false;
    prefix = path.substr(0, number_at);
    return true;
}

}  // namespace textparts::cli
