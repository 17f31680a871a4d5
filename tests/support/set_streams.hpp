#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace textparts::test {

// The parts a split writes for `input` (set code 0000, set name walk_dat), through the
// streams that chain the cores, part 00 with its header.
std::vector<std::string> split_through_streams(const std::string& input, std::int32_t part_size);

}  // namespace textparts::test
