#include "settings/size_level.hpp"

#include "sets/size_levels.hpp"

namespace textparts {

namespace {

// What file.ini's size level line gives for any other level, negative ones included: a size
// the program has always taken, though neither tparts nor the page offers it as a level.
constexpr std::int32_t kOtherLevelPartSize = 500000000;

}  // namespace

std::int32_t part_size_for_level(std::int32_t size_level) {
    return is_size_level(size_level) ? level_part_size(size_level) : kOtherLevelPartSize;
}

}  // namespace textparts
