#pragma once

#include <cstddef>
#include <cstdint>

#include "common/code_path.hpp"
#include "common/code_path_targets.hpp"

namespace textparts {

// Bulk steps of the splitter and joiner for the stretches between decisions.

struct SqueezeStretch {
    std::size_t taken;  // characters taken from the input
    std::size_t put;    // characters put at the output
    int pending;        // the character held back afterwards, -1 for none
};

struct ExpandStretch {
    std::size_t taken;  // bytes taken from the input
    std::int32_t held;  // bytes in the output buffer afterwards
    bool must_write;    // the buffer must be written before going on
};

struct PartKernels {
    // Squeezes pairs greedily, as the simple rules do, starting with `pending` held back,
    // until `budget` characters (at least 1) are put, the input ends, or the next character
    // ends the text ('~' or 0xFF) or would complete a pair without a symbol; that character
    // is not taken. Writes at most `budget` bytes at `out`.
    SqueezeStretch (*squeeze)(const std::uint8_t* in, const std::uint8_t* end, int pending,
                              std::uint8_t* out, std::size_t budget);
    // Expands part-body bytes into `out`, which holds `held` of its `capacity` bytes, as the
    // simple rules do: plain characters, pair symbols, CR and LF skipped. Stops when the
    // input ends, when the buffer must be written (full after a plain character, or too
    // full for a pair), or before the end mark or a byte a body may not hold.
    ExpandStretch (*expand)(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                            std::int32_t held, std::int32_t capacity);
};

// The simple path has none.
PartKernels part_kernels_for(CodePath path);

#if defined(TEXTPARTS_X86_PATHS)
namespace kernels {
SqueezeStretch squeeze_sse2(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget);
SqueezeStretch squeeze_avx2(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget);
SqueezeStretch squeeze_avx512(const std::uint8_t* in, const std::uint8_t* end, int pending,
                              std::uint8_t* out, std::size_t budget);
ExpandStretch expand_sse2(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity);
ExpandStretch expand_avx2(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity);
ExpandStretch expand_avx512(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                            std::int32_t held, std::int32_t capacity);
}  // namespace kernels
#endif

}  // namespace textparts
