#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/sample_inputs.hpp"

namespace textparts::bench {

// Parts of 5000000 characters, as size level 7 makes them: the size a set is usually cut to.
inline constexpr std::int32_t kLargePartSize = 5000000;
// Parts of 30000 characters (size level 0): a cut every few chunks.
inline constexpr std::int32_t kSmallPartSize = 30000;
// No cap on the number of parts: the 100-part cap is the splitter's, and the small parts
// should go on being cut through the whole text.
inline constexpr std::int32_t kNoPartLimit = INT32_MAX;
// The first part's header for a set name of ten characters ("sample_bin").
inline constexpr std::int64_t kHeaderLength = 9 + 10;
// Line breaks a mail channel would insert: CR LF after every 76 characters.
inline constexpr std::size_t kWrappedLineLength = 76;

// What each stage reads, made once per input by running the stages before it. Made on
// first use and checked to round-trip to the input.
struct StageData {
    Bytes input;                      // the file a split job reads
    Bytes packed;                     // its packed text: the work file of both jobs
    std::vector<Bytes> bodies;        // the part bodies of 5000000-character parts
    std::vector<Bytes> wrapped;       // the same bodies with CR LF inserted
    std::int64_t squeezed_bytes = 0;  // all body bytes, end mark included
};

const StageData& stage_data(InputKind kind, std::size_t input_size);

}  // namespace textparts::bench
