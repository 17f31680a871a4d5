// The part kernels sixteen bytes at a time with SSE2, the x86-64 baseline.

#include "parts/part_kernels_scan.hpp"

#include "common/code_path_targets.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <emmintrin.h>

namespace textparts::kernels {

namespace {

// Supplies the sixteen-byte block steps that the shared loops in squeeze_with and expand_with run
// on. Each step stores a full block first and then returns a mask whose lowest set bit tells the
// loop how many of those bytes count. Pairs and end bytes are left to the single-character steps.
struct Sse2 {
    static constexpr std::size_t width = 16;
    static constexpr bool whole_blocks = false;  // the shuffles it takes came after SSE2

    // Reads at - 1, so a character must already have been taken; the loop calls this only after a
    // step that took one.
    static std::uint32_t squeeze_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        const __m128i end_mark = _mm_set1_epi8(static_cast<char>(packed::kEndMark));
        const __m128i end_byte = _mm_set1_epi8(static_cast<char>(packed::kEndByte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), before);
        // With 'x' before "abbc", lane 2 matches its predecessor: "xa" counts as put, and the
        // first 'b' becomes pending.
        const __m128i stops = _mm_or_si128(
            _mm_cmpeq_epi8(chars, before),
            _mm_or_si128(_mm_cmpeq_epi8(chars, end_mark), _mm_cmpeq_epi8(chars, end_byte)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
    }

    static std::uint32_t expand_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
        // Bytes below the range wrap to large offsets, so one unsigned comparison checks both
        // ends.
        const __m128i offset = _mm_sub_epi8(chars, _mm_set1_epi8(kPlainBytes.first));
        const __m128i span = _mm_set1_epi8(kPlainBytes.span);
        // SSE2 has no unsigned byte comparison; the maximum equals span exactly when offset <=
        // span.
        const __m128i plain = _mm_cmpeq_epi8(_mm_max_epu8(offset, span), span);
        // Inverting also sets the upper sixteen bits; unless cleared, an all-plain block would
        // look like a stop and end the scan.
        return static_cast<std::uint32_t>(~_mm_movemask_epi8(plain)) & 0xFFFFu;
    }
};

}  // namespace

SqueezeStretch squeeze_sse2(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget) {
    return squeeze_with<Sse2>(in, end, pending, out, budget);
}

// `held` counts bytes already in `out`, so writing resumes there and stays below `capacity`.
ExpandStretch expand_sse2(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity) {
    return expand_with<Sse2>(in, end, out, held, capacity);
}

}  // namespace textparts::kernels

#endif
