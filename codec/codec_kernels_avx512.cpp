// The codec's bulk steps with AVX-512: sixteen groups at a time. A byte permute (VBMI) puts
// each group's bytes in a lane of its own and gathers the unpacked bytes back together.

#include "codec/codec_kernels_scan.hpp"
#include "common/code_path_targets.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <immintrin.h>

#define TEXTPARTS_AVX512 TEXTPARTS_TARGET(TEXTPARTS_AVX512_FEATURES)

namespace textparts::kernels {

namespace {

// Sixteen groups of three bytes in thirty-two bit lanes as b2 b1 b3 b2, the order the
// multiplications below split into six-bit fields.
TEXTPARTS_AVX512 __m512i spread_groups(const std::uint8_t* in) {
    // A masked load reads only the 48 bytes of the groups.
    const __m512i bytes = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, in);
    const __m512i order =
        _mm512_set_epi32(0x2E2F2D2E, 0x2B2C2A2B, 0x28292728, 0x25262425, 0x22232122, 0x1F201E1F,
                         0x1C1D1B1C, 0x191A1819, 0x16171516, 0x13141213, 0x10110F10, 0x0D0E0C0D,
                         0x0A0B090A, 0x07080607, 0x04050304, 0x01020001);
    return _mm512_permutexvar_epi8(order, bytes);
}

struct Avx512 {
    static constexpr std::size_t pack_width = 16;
    static constexpr std::size_t pack_reach = 16;
    static constexpr std::size_t unpack_width = 16;
    static constexpr std::size_t unpack_reach = 16;
    static constexpr std::size_t run_width = 64;
    static constexpr auto pack_rest = &pack_groups_avx2;
    static constexpr auto unpack_rest = &unpack_groups_avx2;
    static constexpr auto run_rest = &run_end_avx2;

    TEXTPARTS_AVX512 static std::size_t pack_block(const std::uint8_t* in, std::uint8_t* out) {
        const __m512i spread = spread_groups(in);
        // Lane bytes b2 b1 b3 b2 against b1 b3 b2 0: bytes 0 and 2 equal when b1 = b2 = b3.
        const std::uint64_t equal = _mm512_cmpeq_epi8_mask(spread, _mm512_srli_epi32(spread, 8));
        const std::uint64_t runs = equal & (equal >> 2) & 0x1111111111111111u;

        const __m512i t0 = _mm512_and_si512(spread, _mm512_set1_epi32(0x0fc0fc00));
        const __m512i t1 = _mm512_mulhi_epu16(t0, _mm512_set1_epi32(0x04000040));
        const __m512i t2 = _mm512_and_si512(spread, _mm512_set1_epi32(0x003f03f0));
        const __m512i t3 = _mm512_mullo_epi16(t2, _mm512_set1_epi32(0x01000010));
        const __m512i values = _mm512_or_si512(t1, t3);
        _mm512_storeu_si512(out, _mm512_add_epi8(values, _mm512_set1_epi8('0')));
        return runs != 0 ? _tzcnt_u64(runs) / 4 : pack_width;
    }

    TEXTPARTS_AVX512 static std::size_t unpack_block(const std::uint8_t* in, std::uint8_t* out) {
        // Group g's number lies in bytes 4g to 4g + 2, lowest first; its bytes go out highest
        // first.
        const __m512i to_bytes = _mm512_set_epi32(
            0, 0, 0, 0, 0x3C3D3E38, 0x393A3435, 0x36303132, 0x2C2D2E28, 0x292A2425, 0x26202122,
            0x1C1D1E18, 0x191A1415, 0x16101112, 0x0C0D0E08, 0x090A0405, 0x06000102);
        const __m512i chars = _mm512_loadu_si512(in);
        const __m512i values = _mm512_sub_epi8(chars, _mm512_set1_epi8('0'));
        const std::uint64_t good = _mm512_cmple_epu8_mask(values, _mm512_set1_epi8(63));
        // 6 + 6 bits into 12, then 12 + 12 into the 24-bit number of the group.
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i numbers = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        // Only the 48 bytes of the sixteen groups are stored.
        _mm512_mask_storeu_epi8(out, 0x0000FFFFFFFFFFFFull,
                                _mm512_permutexvar_epi8(to_bytes, numbers));
        return good != ~std::uint64_t{0} ? _tzcnt_u64(~good) / 4 : unpack_width;
    }

    TEXTPARTS_AVX512 static std::size_t run_block(const std::uint8_t* in, std::uint8_t byte) {
        const std::uint64_t same = _mm512_cmpeq_epi8_mask(
            _mm512_loadu_si512(in), _mm512_set1_epi8(static_cast<char>(byte)));
        return same != ~std::uint64_t{0} ? _tzcnt_u64(~same) : run_width;
    }
};

}  // namespace

TEXTPARTS_KERNEL(TEXTPARTS_AVX512_FEATURES)
std::size_t pack_groups_avx512(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return pack_groups_with<Avx512>(in, groups, out);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX512_FEATURES)
std::size_t unpack_groups_avx512(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return unpack_groups_with<Avx512>(in, groups, out);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX512_FEATURES)
const std::uint8_t* run_end_avx512(const std::uint8_t* in, const std::uint8_t* end,
                                   std::uint8_t byte) {
    return run_end_with<Avx512>(in, end, byte);
}

}  // namespace textparts::kernels

#endif
