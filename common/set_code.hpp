#pragma once

#include "common/fixed_string.hpp"

namespace textparts {

// A set code names a part set in the first part's header: four digit-alphabet characters.
inline constexpr int kSetCodeLength = 4;

using SetCode = FixedString<kSetCodeLength>;

}  // namespace textparts
