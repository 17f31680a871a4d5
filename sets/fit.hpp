#pragma once

#include <cstdint>

#include "common/packed_text.hpp"

namespace textparts {

// A part size to split at: chosen by itself (the smallest level that fits), or given.
struct SizeChoice {
    bool automatic = true;
    std::int64_t part_size = 0;
};

// Whether a set fits its part limit, from `counted`, what the cut rule counts for it (header
// and body characters, the closing ones left out): a cut falls due each time the count
// reaches another multiple of the part size.
struct Fit {
    // The size the set is split at, 0 when it does not fit.
    std::int64_t part_size = 0;
    // The parts at that size; when nothing fits, at the size tried: the one given, or the
    // largest level.
    std::int64_t parts = 0;
    // The smallest size that fits and its parts, 0 when not even the largest size does.
    std::int64_t smallest_size = 0;
    std::int64_t smallest_size_parts = 0;
    // The smallest level that fits, -1 when none does.
    int smallest_level = -1;
};

constexpr std::int64_t parts_for(std::int64_t counted, std::int64_t part_size) {
    return 1 + counted / part_size;
}

// The most the cut rule can count for a file of `bytes` bytes with a header of
// `header_length`, from its size alone: squeezing never adds characters, and the end mark
// is not counted.
constexpr std::int64_t longest_count_for(std::int64_t header_length, std::int64_t bytes) {
    return header_length + packed::longest_text_for(bytes) - 1;
}

// `limit` is at least 1.
Fit fit(std::int64_t counted, std::int64_t limit, SizeChoice choice);

// The size an automatic choice splits at when sizes past the levels are taken too: the
// smallest level that fits, else the smallest size that does; 0 when not even the largest
// size fits.
std::int64_t automatic_size(const Fit& answer);

}  // namespace textparts
