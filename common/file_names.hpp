#pragma once

#include <string_view>

namespace textparts {

// The files the program shares with its front end, all in the working directory.
inline constexpr std::string_view kFlagFileName = "_123flag_";
inline constexpr std::string_view kSettingsFileName = "file.ini";
// The packed text passes from one stage of a job to the next in this file.
inline constexpr std::string_view kWorkFileName = "_temp_";

}  // namespace textparts
