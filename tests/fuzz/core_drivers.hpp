#pragma once

// The cores driven the way their stages drive them, the input cut into pieces of one size,
// recording every write. Unlike the unit tests' drivers these reuse the caller's output
// buffer: under the sanitizers a fresh one per call costs more than the fuzzing itself.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decoder_core.hpp"
#include "common/chunk.hpp"

namespace textparts::fuzz {

inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

struct Written {
    std::string bytes;                // everything written, in order
    std::vector<std::size_t> writes;  // the size of each write
};

Written encode(std::string_view input, std::size_t piece, OutBuffer& out);

struct Squeezed {
    std::vector<std::string> parts;   // bodies, the first one without its header
    std::vector<std::size_t> writes;  // the size of each write of `out`, in all parts
    bool bad_pair = false;
};
Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece, OutBuffer& out);

struct Decoded {
    Written output;
    PackedDecoder::Step last = PackedDecoder::Step::need_input;
};
Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out);

}  // namespace textparts::fuzz
