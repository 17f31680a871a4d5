#pragma once

#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts {

// The name a joined file gets from its set name: a '.' goes in behind the last '_' after the
// first character, or a '_' is appended when there is none. It is always one character
// longer than the set name, so it never equals the name of the file that was split.
FixedString<NameText::max_length + 1> output_name_for(std::string_view set_name);

}  // namespace textparts
