#pragma once

#include <cstdint>

namespace textparts::kernels {

// Which characters of a block are the second of a pair. Pairs are taken greedily from the
// left, so in a stretch of characters equal to their predecessors every other one is, from
// the first on. The stretches that start at an even lane are found by a carry running
// through them. Behind a pair, the stretch at lane 0 counts from lane -1 instead: its
// seconds are the other lanes.
inline std::uint64_t pair_seconds(std::uint64_t equal_to_previous, bool after_pair) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const std::uint64_t equal = equal_to_previous;
    const std::uint64_t starts = equal & ~(equal << 1);
    const std::uint64_t even_stretches = equal & ~(equal + (starts & kEven));
    const std::uint64_t seconds = (even_stretches & kEven) | (equal & ~even_stretches & ~kEven);
    const std::uint64_t first_stretch = equal & ~(equal + 1);
    return seconds ^ (after_pair ? first_stretch : 0);
}

}  // namespace textparts::kernels
