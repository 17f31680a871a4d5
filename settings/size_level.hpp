#pragma once

#include <cstdint>

namespace textparts {

// The number of characters per part file that a size level asks for.
std::int32_t part_size_for_level(std::int32_t size_level);

}  // namespace textparts
