#pragma once

#include <string>

namespace textparts::cli {

// The name of part `number` of the set whose parts begin with `prefix`.
std::string part_path(const std::string& prefix, int number);

}  // namespace textparts::cli
