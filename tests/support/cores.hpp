#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decoder_core.hpp"
#include "common/chunk.hpp"
#include "parts/pair_expander.hpp"

namespace textparts::test {

// Drives the in-memory cores with the drivers their stages use, with the input cut into
// pieces of `piece` bytes, and records what the stage would have written. Each function comes
// twice: with a buffer of its own, and with the caller's, which the fuzz targets reuse since a
// fresh one per call costs more than the fuzzing under the sanitizers.

inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

struct Written {
    std::string bytes;                // everything written, in order
    std::vector<std::size_t> writes;  // the size of each write
    bool operator==(const Written&) const = default;
};

Written encode(std::string_view input, std::size_t piece = kWhole);
Written encode(std::string_view input, std::size_t piece, OutBuffer& out);

struct Decoded {
    Written output;
    PackedDecoder::Step last;  // done, damaged, or need_input when the text ran out
    bool operator==(const Decoded&) const = default;
};
// Without `keep_bytes` only the sizes of the writes are recorded.
Decoded decode(std::string_view text, std::size_t piece = kWhole, bool keep_bytes = true);
Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out, bool keep_bytes = true);

struct Squeezed {
    std::vector<std::string> parts;   // bodies, the first one without its header
    std::vector<std::size_t> writes;  // the size of each write of the buffer, in all parts
    bool bad_pair = false;
    bool operator==(const Squeezed&) const = default;
};
Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece = kWhole);

// The squeezer's sink that squeeze() records with: every write of the buffer and the
// closing characters, one string per part.
struct PartRecorder {
    Squeezed& squeezed;

    bool write(OutBuffer& out);
    bool next_part(std::int64_t index);
    bool write_bytes(const std::uint8_t* data, std::size_t count);
};
Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece, OutBuffer& out);

// A decoder's sink that keeps the decoded bytes in `bytes`, for comparison.
struct KeptBytes {
    std::string& bytes;
    bool write(OutBuffer& out) {
        bytes.append(reinterpret_cast<const char*>(out.data.data()),
                     static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
};

struct Expanded {
    Written output;
    PairExpander::Step last;  // done, bad_byte, or need_input when the body ran out
    bool operator==(const Expanded&) const = default;
};
Expanded expand(std::string_view body, std::size_t piece = kWhole);
Expanded expand(std::string_view body, std::size_t piece, OutBuffer& out);

}  // namespace textparts::test
