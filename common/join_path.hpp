#pragma once

#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts {

// A directory and a file name joined with one backslash. An empty directory is the working
// directory, so the name then stands alone.
inline BuiltPath join_path(std::string_view directory, std::string_view name) {
    BuiltPath path(directory);
    if (!directory.empty()) path.push_back('\\');
    path.append(name);
    return path;
}

}  // namespace textparts
