#pragma once

#include <array>
#include <cstdint>

#include "common/fixed_string.hpp"
#include "parts/part_format.hpp"

namespace textparts {

// The part sizes a level asks for, level 0 first: what tparts' --size 0-7, the page's
// levels and its Automatic choose from, and what file.ini's size level line maps to.
inline constexpr std::array<std::int32_t, 8> kLevelPartSizes = {30000,   50000,   100000,  500000,
                                                                1000000, 1400000, 3000000, 5000000};
inline constexpr int kSizeLevels = static_cast<int>(kLevelPartSizes.size());

// Every part but the last holds the part size in characters, the first one header included,
// so a part must hold more than the longest header.
inline constexpr std::int64_t kSmallestPartSize =
    static_cast<std::int64_t>(part_format::kFixedHeaderLength) +
    static_cast<std::int64_t>(NameText::max_length) + 1;
inline constexpr std::int64_t kLargestPartSize = INT32_MAX;

constexpr bool is_size_level(std::int64_t level) {
    return level >= 0 && level < kSizeLevels;
}

// The part size of a level; the level must be one (is_size_level).
constexpr std::int32_t level_part_size(std::int64_t level) {
    return kLevelPartSizes.at(static_cast<std::size_t>(level));
}

}  // namespace textparts
