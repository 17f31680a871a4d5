#pragma once

#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts {

// The name a set of part files is known by: the base name with its last '.' after the first
// character turned into '_'. A name too long for 39 characters is cut; a short extension
// (what follows that '_') is kept at its end.
NameText set_name_for(std::string_view base_name);

}  // namespace textparts
