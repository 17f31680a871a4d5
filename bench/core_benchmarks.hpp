#pragma once

#include <cstddef>

namespace textparts::bench {

// Registers, for each core and each input kind, the core's benchmark and just before it a
// memcpy of the core's input size. The inputs are `input_size` bytes long.
void register_core_benchmarks(std::size_t input_size);

}  // namespace textparts::bench
