// The codec's bulk steps with AVX2: eight groups at a time. The packed alphabet is
// contiguous ('0' + value), so packing and unpacking are shifts and one addition.

#include "codec/codec_kernels_scan.hpp"
#include "common/code_path_targets.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <immintrin.h>

#define TEXTPARTS_AVX2 TEXTPARTS_TARGET(TEXTPARTS_AVX2_FEATURES)

namespace textparts::kernels {

namespace {

// Each 128-bit half holds twelve input bytes (four groups) from its own load; every 32-bit
// lane gets b2 b1 b3 b2, the order the multiplications below split into six-bit fields.
TEXTPARTS_AVX2 __m256i spread_groups(const std::uint8_t* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i order = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                           1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    return _mm256_shuffle_epi8(both, order);
}

struct Avx2 {
    // Ten groups left at least: the second load reads 28 bytes from the start.
    static constexpr std::size_t pack_width = 8;
    static constexpr std::size_t pack_reach = 10;
    // Eleven groups left at least: the 32-byte store stays within their 33 bytes.
    static constexpr std::size_t unpack_width = 8;
    static constexpr std::size_t unpack_reach = 11;
    static constexpr std::size_t run_width = 32;
    static constexpr auto pack_rest = &pack_groups_portable;
    static constexpr auto unpack_rest = &unpack_groups_portable;
    static constexpr auto run_rest = &run_end_portable;

    TEXTPARTS_AVX2 static std::size_t pack_block(const std::uint8_t* in, std::uint8_t* out) {
        const __m256i spread = spread_groups(in);
        // Lane bytes b2 b1 b3 b2 against b1 b3 b2 0: bytes 0 and 2 equal when b1 = b2 = b3.
        const auto equal = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(spread, _mm256_srli_epi32(spread, 8))));
        const std::uint32_t runs = equal & (equal >> 2) & 0x11111111u;

        const __m256i t0 = _mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00));
        const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
        const __m256i t2 = _mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0));
        const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(t1, t3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_add_epi8(values, _mm256_set1_epi8('0')));
        return runs != 0 ? _tzcnt_u32(runs) / 4 : pack_width;
    }

    TEXTPARTS_AVX2 static std::size_t unpack_block(const std::uint8_t* in, std::uint8_t* out) {
        const __m256i to_bytes =
            _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                             2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i values = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
        const __m256i in_range =
            _mm256_cmpeq_epi8(_mm256_max_epu8(values, _mm256_set1_epi8(63)), _mm256_set1_epi8(63));
        const auto good = static_cast<std::uint32_t>(_mm256_movemask_epi8(in_range));
        // 6 + 6 bits into 12, then 12 + 12 into the 24-bit number of the group.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i numbers = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(numbers, to_bytes), together);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        return good != 0xFFFFFFFFu ? _tzcnt_u32(~good) / 4 : unpack_width;
    }

    TEXTPARTS_AVX2 static std::size_t run_block(const std::uint8_t* in, std::uint8_t byte) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const auto same = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(static_cast<char>(byte)))));
        return same != 0xFFFFFFFFu ? _tzcnt_u32(~same) : run_width;
    }
};

}  // namespace

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
std::size_t pack_groups_avx2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return pack_groups_with<Avx2>(in, groups, out);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
std::size_t unpack_groups_avx2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return unpack_groups_with<Avx2>(in, groups, out);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
const std::uint8_t* run_end_avx2(const std::uint8_t* in, const std::uint8_t* end,
                                 std::uint8_t byte) {
    return run_end_with<Avx2>(in, end, byte);
}

}  // namespace textparts::kernels

#endif
