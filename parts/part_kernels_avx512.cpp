// The part kernels with AVX-512: sixty-four bytes at a time, plain stretches and blocks that
// hold pairs alike. Byte compress and expand (VBMI2) drop and double lanes by a bit mask, so
// no shuffle tables are needed.

#include "common/code_path_targets.hpp"
#include "parts/pair_seconds.hpp"
#include "parts/part_kernels_scan.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <immintrin.h>

#define TEXTPARTS_AVX512 TEXTPARTS_TARGET(TEXTPARTS_AVX512_FEATURES)

namespace textparts::kernels {

namespace {

TEXTPARTS_AVX512 __m512i load(const std::uint8_t* at) {
    return _mm512_loadu_si512(at);
}

TEXTPARTS_AVX512 void store(std::uint8_t* at, __m512i bytes) {
    _mm512_storeu_si512(at, bytes);
}

// Lanes holding a byte of `range`.
TEXTPARTS_AVX512 std::uint64_t in_range(__m512i bytes, ByteRange range) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(range.first)),
                                  _mm512_set1_epi8(range.span));
}

TEXTPARTS_AVX512 std::size_t lanes_in(std::uint64_t mask) {
    return static_cast<std::size_t>(_mm_popcnt_u64(mask));
}

// The pair symbol of each squeezable character: '0'-'n' to 0xA1-0xDF, 'o'-'}' to 0x21-0x2F.
TEXTPARTS_AVX512 __m512i symbols_of(__m512i chars) {
    using namespace part_format;
    const __mmask64 upper =
        _mm512_cmpgt_epu8_mask(chars, _mm512_set1_epi8(static_cast<char>(kLastHighPairable)));
    return _mm512_mask_sub_epi8(_mm512_add_epi8(chars, _mm512_set1_epi8(kHighPairOffset)), upper,
                                chars, _mm512_set1_epi8(kLowPairOffset));
}

// Among body bytes the high nibble tells a pair symbol, and how far it lies from its
// character: 0x2_ up by kLowPairOffset, 0xA_ to 0xD_ down by kHighPairOffset. Zero for plain
// characters.
TEXTPARTS_AVX512 __m512i pair_offsets(__m512i bytes) {
    constexpr char kUp = part_format::kLowPairOffset;
    constexpr char kDown = -part_format::kHighPairOffset;
    const __m512i by_nibble = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 0, kUp, 0, 0, 0, 0, 0, 0, 0, kDown, kDown, kDown, kDown, 0, 0));
    return _mm512_shuffle_epi8(
        by_nibble, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F)));
}

// Where the characters of 32 lanes start in their output, `twice` marking the lanes that
// become two: each lane is a 1, followed by a 0 when it is doubled. Lane i's pattern sits at
// bits 2i and 2i + 1 of the spread form; the unused bits 2i + 1 are then squeezed out.
TEXTPARTS_AVX512 std::uint64_t starts_of(std::uint32_t twice) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const std::uint64_t used = kEven | (_pdep_u64(twice, kEven) << 1);
    return _pext_u64(kEven, used);
}

struct Avx512 {
    static constexpr std::size_t width = 64;
    static constexpr bool whole_blocks = true;
    static constexpr std::size_t whole_width = 64;

    TEXTPARTS_AVX512 static bool squeeze_whole(const std::uint8_t* at, std::uint8_t* out,
                                               bool& after_pair, std::uint32_t& put) {
        const __m512i chars = load(at);
        const __m512i before = load(at - 1);
        // Only '0' to '}' go in bulk: the end mark and bytes packed text never holds are
        // left to the single steps.
        if (~in_range(chars, kPlainBytes) != 0) return false;
        const std::uint64_t seconds =
            pair_seconds(_mm512_cmpeq_epi8_mask(chars, before), after_pair);
        // Each lane carries the character before it, or the symbol of the pair it completes;
        // the lane behind a pair's second character drops out.
        const __m512i lanes = _mm512_mask_blend_epi8(seconds, before, symbols_of(chars));
        const std::uint64_t kept = ~((seconds << 1) | (after_pair ? 1u : 0u));
        // A block that keeps every lane goes out as it is, without the compress's latency.
        store(out, kept == ~std::uint64_t{0} ? lanes : _mm512_maskz_compress_epi8(kept, lanes));
        put = static_cast<std::uint32_t>(lanes_in(kept));
        after_pair = (seconds >> 63) != 0;
        return true;
    }

    TEXTPARTS_AVX512 static bool expand_whole(const std::uint8_t* at, std::uint8_t* out,
                                              std::int32_t& produced) {
        const __m512i bytes = load(at);
        // Plain characters and pair symbols: the low symbols and the plain characters make
        // one range, 0x21 to '}'.
        if (~(in_range(bytes, kLowSymbolsAndPlainBytes) | in_range(bytes, kHighSymbols)) != 0) {
            return false;
        }
        const __m512i offsets = pair_offsets(bytes);
        const std::uint64_t twice = _mm512_test_epi8_mask(offsets, offsets);
        const __m512i chars = _mm512_add_epi8(bytes, offsets);
        // Each output lane that starts no character repeats the one before it.
        const __m512i one_up = _mm512_set_epi8(
            62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
            40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
            18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0);

        // Thirty-two lanes at a time give at most sixty-four characters.
        std::uint8_t* next = out;
        __m512i from = chars;
        for (int half = 0; half < 2; ++half) {
            const auto doubled = static_cast<std::uint32_t>(twice >> (32 * half));
            const std::uint64_t starts = starts_of(doubled);
            const __m512i firsts = _mm512_maskz_expand_epi8(starts, from);
            store(next,
                  _mm512_mask_blend_epi8(starts, _mm512_permutexvar_epi8(one_up, firsts), firsts));
            next += 32 + lanes_in(doubled);
            from = _mm512_shuffle_i64x2(chars, chars, _MM_SHUFFLE(3, 2, 3, 2));
        }
        produced = static_cast<std::int32_t>(next - out);
        return true;
    }

    TEXTPARTS_AVX512 static std::uint64_t squeeze_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m512i chars = load(at);
        const __m512i before = load(at - 1);
        store(out, before);
        return _mm512_cmpeq_epi8_mask(chars, before) |
               _mm512_cmpeq_epi8_mask(chars,
                                      _mm512_set1_epi8(static_cast<char>(packed::kEndMark))) |
               _mm512_cmpeq_epi8_mask(chars, _mm512_set1_epi8(static_cast<char>(packed::kEndByte)));
    }

    TEXTPARTS_AVX512 static std::uint64_t expand_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m512i chars = load(at);
        store(out, chars);
        return ~in_range(chars, kPlainBytes);
    }
};

}  // namespace

TEXTPARTS_KERNEL(TEXTPARTS_AVX512_FEATURES)
SqueezeStretch squeeze_avx512(const std::uint8_t* in, const std::uint8_t* end, int pending,
                              std::uint8_t* out, std::size_t budget) {
    return squeeze_with<Avx512>(in, end, pending, out, budget);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX512_FEATURES)
ExpandStretch expand_avx512(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                            std::int32_t held, std::int32_t capacity) {
    return expand_with<Avx512>(in, end, out, held, capacity);
}

}  // namespace textparts::kernels

#endif
