#include "settings/size_level.hpp"

#include <array>

namespace textparts {

namespace {

constexpr std::array<std::int32_t, 8> kPartSizes = {30000,   50000,   100000,  500000,
                                                    1000000, 1400000, 3000000, 5000000};
// What any level outside the table gives.
constexpr std::int32_t kOtherLevelPartSize = 500000000;

}  // namespace

std::int32_t part_size_for_level(std::int32_t size_level) {
    if (size_level < 0 || size_level >= static_cast<std::int32_t>(kPartSizes.size())) {
        return kOtherLevelPartSize;
    }
    return kPartSizes[static_cast<std::size_t>(size_level)];
}

}  // namespace textparts
