// The codec's bulk steps with SSE2, the x86-64 baseline: four groups to a vector. SSE2 has no
// byte shuffle, so each group sits in a 32-bit lane of its own and its six-bit fields are
// moved with shifts and masks.

#include "codec/codec_kernels_scan.hpp"
#include "common/code_path_targets.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <emmintrin.h>

#include <cstring>

namespace textparts::kernels {

namespace {

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

void store32(std::uint8_t* p, std::uint32_t word) {
    std::memcpy(p, &word, sizeof word);
}

// Groups n to n + 3 from `in`, one to a lane: b1 | b2 << 8 | b3 << 16, and a byte of the
// next group on top.
__m128i spread_groups(const std::uint8_t* in) {
    return _mm_setr_epi32(static_cast<int>(load32(in)), static_cast<int>(load32(in + 3)),
                          static_cast<int>(load32(in + 6)), static_cast<int>(load32(in + 9)));
}

// Lanes whose group begins a run: b1 = b2 = b3.
int run_lanes(__m128i groups) {
    const __m128i differ =
        _mm_and_si128(_mm_xor_si128(groups, _mm_srli_epi32(groups, 8)), _mm_set1_epi32(0xFFFF));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(differ, _mm_setzero_si128())));
}

// The four characters of each lane's group, first character in the lowest byte: b1 >> 2,
// then (b1 & 3) << 4 | b2 >> 4, (b2 & 15) << 2 | b3 >> 6 and b3 & 63, each plus '0'.
__m128i characters_of(__m128i x) {
    const auto masked = [](__m128i moved, int mask) {
        return _mm_and_si128(moved, _mm_set1_epi32(mask));
    };
    const __m128i first = masked(_mm_srli_epi32(x, 2), 0x3F);
    const __m128i second =
        _mm_or_si128(masked(_mm_slli_epi32(x, 12), 0x3000), masked(_mm_srli_epi32(x, 4), 0x0F00));
    const __m128i third = _mm_or_si128(masked(_mm_slli_epi32(x, 10), 0x3C0000),
                                       masked(_mm_srli_epi32(x, 6), 0x030000));
    const __m128i fourth = masked(_mm_slli_epi32(x, 8), 0x3F000000);
    return _mm_add_epi8(_mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth)),
                        _mm_set1_epi8('0'));
}

struct Sse2 {
    // Nine groups left at least: the last lane's load reads a byte of the group after it.
    static constexpr std::size_t pack_width = 8;
    static constexpr std::size_t pack_reach = 9;
    // Five groups left at least: the last lane's four-byte store ends in the fifth group.
    static constexpr std::size_t unpack_width = 4;
    static constexpr std::size_t unpack_reach = 5;
    static constexpr auto pack_rest = &pack_groups_portable;
    static constexpr auto unpack_rest = &unpack_groups_portable;

    static std::size_t pack_block(const std::uint8_t* in, std::uint8_t* out) {
        const __m128i low = spread_groups(in);
        const __m128i high = spread_groups(in + 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters_of(low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), characters_of(high));
        const auto runs = static_cast<unsigned>(run_lanes(low) | run_lanes(high) << 4);
        return runs != 0 ? static_cast<std::size_t>(__builtin_ctz(runs)) : pack_width;
    }

    static std::size_t unpack_block(const std::uint8_t* in, std::uint8_t* out) {
        const __m128i values =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_set1_epi8('0'));
        const __m128i in_range =
            _mm_cmpeq_epi8(_mm_max_epu8(values, _mm_set1_epi8(63)), _mm_set1_epi8(63));
        const auto good = static_cast<unsigned>(_mm_movemask_epi8(in_range));
        // 6 + 6 bits into 12 in each half of a lane, then 12 + 12 into the group's 24 bits.
        const __m128i pairs =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 6),
                         _mm_srli_epi16(values, 8));
        const __m128i numbers = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        // The first byte is the highest one of the number.
        const __m128i bytes = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(numbers, _mm_set1_epi32(0xFF)), 16),
                         _mm_and_si128(numbers, _mm_set1_epi32(0xFF00))),
            _mm_srli_epi32(numbers, 16));
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
        const auto high =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
        store32(out, static_cast<std::uint32_t>(low));
        store32(out + 3, static_cast<std::uint32_t>(low >> 32));
        store32(out + 6, static_cast<std::uint32_t>(high));
        store32(out + 9, static_cast<std::uint32_t>(high >> 32));
        if (good != 0xFFFFu) return static_cast<std::size_t>(__builtin_ctz(~good & 0xFFFFu)) / 4;
        return unpack_width;
    }
};

}  // namespace

std::size_t pack_groups_sse2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return pack_groups_with<Sse2>(in, groups, out);
}

std::size_t unpack_groups_sse2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return unpack_groups_with<Sse2>(in, groups, out);
}

}  // namespace textparts::kernels

#endif
