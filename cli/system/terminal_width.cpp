/*
 * Reads the width from the environment, for when the terminal itself doesn't tell.
 */
#include "cli/system/terminal_width.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace textparts::cli::system {

int columns_from_environment() {
    const char* text = std::getenv("COLUMNS");
    if (text == nullptr) return 0;
    const std::string_view value(text);
    int columns = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), columns);
    // The whole value must be a number: "80x" gives 0, as "-5" and an overflow do.
    if (error != std::errc{} || end != value.data() + value.size() || columns <= 0) return 0;
    return columns;
}

}  // namespace textparts::cli::system
