// The part kernels thirty-two bytes at a time with AVX2.

#include "parts/part_kernels_scan.hpp"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

// Everything the kernels call is inlined into these functions, compiled for AVX2.
#define TEXTPARTS_AVX2_KERNEL __attribute__((target("avx2"), flatten))
#define TEXTPARTS_AVX2 __attribute__((target("avx2")))

namespace textparts::kernels {

namespace {

struct Avx2 {
    static constexpr std::size_t width = 32;

    TEXTPARTS_AVX2 static std::uint32_t squeeze_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), before);
        const __m256i stops =
            _mm256_or_si256(_mm256_cmpeq_epi8(chars, before),
                            _mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('~')),
                                            _mm256_cmpeq_epi8(chars, _mm256_set1_epi8(-1))));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(stops));
    }

    TEXTPARTS_AVX2 static std::uint32_t expand_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), chars);
        const __m256i offset = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
        const __m256i plain = _mm256_cmpeq_epi8(_mm256_max_epu8(offset, _mm256_set1_epi8(0x4D)),
                                                _mm256_set1_epi8(0x4D));
        return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(plain));
    }
};

}  // namespace

TEXTPARTS_AVX2_KERNEL SqueezeStretch squeeze_avx2(const std::uint8_t* in, const std::uint8_t* end,
                                                  int pending, std::uint8_t* out,
                                                  std::size_t budget) {
    return squeeze_with<Avx2>(in, end, pending, out, budget);
}

TEXTPARTS_AVX2_KERNEL ExpandStretch expand_avx2(const std::uint8_t* in, const std::uint8_t* end,
                                                std::uint8_t* out, std::int32_t held,
                                                std::int32_t capacity) {
    return expand_with<Avx2>(in, end, out, held, capacity);
}

}  // namespace textparts::kernels

#else

namespace textparts::kernels {

// Never chosen where the processor has no AVX2; these keep the table complete.
SqueezeStretch squeeze_avx2(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget) {
    return squeeze_sse2(in, end, pending, out, budget);
}
ExpandStretch expand_avx2(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity) {
    return expand_sse2(in, end, out, held, capacity);
}

}  // namespace textparts::kernels

#endif
