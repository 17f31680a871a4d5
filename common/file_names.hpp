#pragma once

#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts {

// The files the program shares with its front end, all in the working directory.
inline constexpr std::string_view kFlagFileName = "_123flag_";
inline constexpr std::string_view kSettingsFileName = "file.ini";
// The packed text passes from one stage of a job to the next in this file.
inline constexpr std::string_view kWorkFileName = "_temp_";

// A directory and a file name joined with one backslash. An empty directory is the working
// directory, so the name then stands alone.
inline BuiltPath join_path(std::string_view directory, std::string_view name) {
    BuiltPath path(directory);
    if (!directory.empty()) path.push_back('\\');
    path.append(name);
    return path;
}

}  // namespace textparts
