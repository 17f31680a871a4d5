#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decoder_core.hpp"
#include "parts/joiner_core.hpp"

namespace textparts::test {

// Drives the in-memory cores the way their stages do, with the input cut into pieces of
// `piece` bytes, and records what the stage would have written.

inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

struct Written {
    std::string bytes;                // everything written, in order
    std::vector<std::size_t> writes;  // the size of each write
    bool operator==(const Written&) const = default;
};

Written encode(std::string_view input, std::size_t piece = kWhole);

struct Decoded {
    Written output;
    PackedDecoder::Step last;  // done, damaged, or need_input when the text ran out
    bool operator==(const Decoded&) const = default;
};
// Without `keep_bytes` only the sizes of the writes are recorded.
Decoded decode(std::string_view text, std::size_t piece = kWhole, bool keep_bytes = true);

struct Squeezed {
    std::vector<std::string> parts;  // bodies, the first one without its header
    bool bad_pair = false;
    bool operator==(const Squeezed&) const = default;
};
Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece = kWhole);

struct Expanded {
    Written output;
    PairExpander::Step last;  // done, bad_byte, or need_input when the body ran out
    bool operator==(const Expanded&) const = default;
};
Expanded expand(std::string_view body, std::size_t piece = kWhole);

}  // namespace textparts::test
