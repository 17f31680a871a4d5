#pragma once

#include <array>
#include <string_view>

namespace textparts {

namespace device_names_detail {

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` in any letter case equals `upper_case`, which is written in capitals.
constexpr bool equal_ignoring_case(std::string_view text, std::string_view upper_case) {
    if (text.size() != upper_case.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upper_case[i]) return false;
    }
    return true;
}

}  // namespace device_names_detail

// Windows takes these names for devices in any directory, whatever extension follows and
// with spaces before it, in any letter case: "nul.txt" and "Com1 .a" are devices. The rule
// alone, with no system asked, so that the Windows platform layer and the name checks of
// every front end refuse the same names.
constexpr bool is_windows_device_name(std::string_view file_name) {
    using device_names_detail::equal_ignoring_case;
    std::string_view stem = file_name.substr(0, file_name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    constexpr std::array<std::string_view, 4> kNames = {"NUL", "CON", "PRN", "AUX"};
    for (const std::string_view name : kNames) {
        if (equal_ignoring_case(stem, name)) return true;
    }
    const bool numbered = stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9';
    return numbered && (equal_ignoring_case(stem.substr(0, 3), "COM") ||
                        equal_ignoring_case(stem.substr(0, 3), "LPT"));
}

}  // namespace textparts
