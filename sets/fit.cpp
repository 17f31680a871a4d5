/*
 * Weighs a count against a part limit twice, over the fixed levels and over sizes between them, so
 * that a caller can offer either.
 */
#include "sets/fit.hpp"

#include <algorithm>

#include "sets/size_levels.hpp"

namespace textparts {

Fit fit(std::int64_t counted, std::int64_t limit, SizeChoice choice) {
    Fit answer;
    for (int level = 0; level < kSizeLevels; ++level) {
        if (parts_for(counted, level_part_size(level)) <= limit) {
            answer.smallest_level = level;
            break;
        }
    }
    // The smallest size whose multiple of the limit goes past the count.
    const std::int64_t smallest = std::max(kSmallestPartSize, counted / limit + 1);
    // Before the lower bound is applied, a count of 1000 and a limit of 10 give 101, which makes 1
    // + 1000 / 101 = 10 parts; size 100 would make 11.
    if (smallest <= kLargestPartSize) {
        answer.smallest_size = smallest;
        answer.smallest_size_parts = parts_for(counted, smallest);
    }
    const std::int64_t tried =
        choice.automatic ? (answer.smallest_level >= 0 ? level_part_size(answer.smallest_level)
                                                       : level_part_size(kSizeLevels - 1))
                         : choice.part_size;
    answer.parts = parts_for(counted, tried);
    if (answer.parts <= limit) answer.part_size = tried;
    return answer;
}

std::int64_t automatic_size(const Fit& answer) {
    // A level that fits wins even when smallest_size is smaller.
    if (answer.smallest_level >= 0) return level_part_size(answer.smallest_level);
    return answer.smallest_size;
}

}  // namespace textparts
