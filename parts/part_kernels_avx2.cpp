// The part kernels thirty-two bytes at a time with AVX2.

#include "parts/part_kernels_scan.hpp"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include <array>

// Everything the kernels call is inlined into these functions, compiled for AVX2.
#define TEXTPARTS_AVX2_KERNEL __attribute__((target("avx2,popcnt"), flatten))
#define TEXTPARTS_AVX2 __attribute__((target("avx2,popcnt")))

namespace textparts::kernels {

namespace {

// For each mask of eight lanes: the lanes whose bit is clear, in order, then zeros. Gathers
// what a block keeps when the second characters of its pairs drop out.
constexpr std::array<std::array<std::uint8_t, 8>, 256> make_keep_table() {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (std::size_t mask = 0; mask < 256; ++mask) {
        std::size_t at = 0;
        for (std::uint8_t lane = 0; lane < 8; ++lane) {
            if (((mask >> lane) & 1u) == 0) table[mask][at++] = lane;
        }
        while (at < 8) table[mask][at++] = 0x80;
    }
    return table;
}

// For each mask of eight lanes: every lane in order, twice where its bit is set, then zeros.
// Spreads a block whose pair symbols each become two characters.
constexpr std::array<std::array<std::uint8_t, 16>, 256> make_twice_table() {
    std::array<std::array<std::uint8_t, 16>, 256> table{};
    for (std::size_t mask = 0; mask < 256; ++mask) {
        std::size_t at = 0;
        for (std::uint8_t lane = 0; lane < 8; ++lane) {
            table[mask][at++] = lane;
            if (((mask >> lane) & 1u) != 0) table[mask][at++] = lane;
        }
        while (at < 16) table[mask][at++] = 0x80;
    }
    return table;
}

alignas(64) constexpr auto kKeep = make_keep_table();
alignas(64) constexpr auto kTwice = make_twice_table();

// Which characters of a block are the second of a pair. Pairs are taken greedily from the
// left, so in a stretch of characters equal to their predecessors every other one is, from
// the first on, or from the second when the one before the stretch completed a pair itself.
// The stretches that start at an even lane are found by a carry running through them.
std::uint32_t seconds_of(std::uint32_t equal_to_previous, bool after_pair) {
    constexpr std::uint64_t kEven = 0x55555555u;
    const std::uint64_t equal = equal_to_previous;
    const std::uint64_t starts = equal & ~(equal << 1);
    // A stretch at lane 0 behind a pair counts from lane -1, an odd start.
    const std::uint64_t even_starts = starts & kEven & ~std::uint64_t{after_pair ? 1u : 0u};
    const std::uint64_t even_stretches = equal & ~(equal + even_starts);
    const std::uint64_t odd_stretches = equal & ~even_stretches;
    return static_cast<std::uint32_t>((even_stretches & kEven) | (odd_stretches & ~kEven));
}

TEXTPARTS_AVX2 __m256i lanes_of(std::uint32_t bits) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// Lanes holding `low` to `low` + `span`.
TEXTPARTS_AVX2 __m256i in_range(__m256i chars, char low, char span) {
    const __m256i offset = _mm256_sub_epi8(chars, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_max_epu8(offset, _mm256_set1_epi8(span)),
                             _mm256_set1_epi8(span));
}

struct Avx2 {
    static constexpr std::size_t width = 32;
    static constexpr bool whole_blocks = true;

    TEXTPARTS_AVX2 static bool squeeze_whole(const std::uint8_t* at, std::uint8_t* out,
                                             bool& after_pair, std::uint32_t& put) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
        const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('~')),
                                             _mm256_cmpeq_epi8(chars, _mm256_set1_epi8(-1)));
        if (_mm256_movemask_epi8(ends) != 0) return false;
        const auto equal =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, before)));
        const std::uint32_t seconds = seconds_of(equal, after_pair);
        const auto squeezable =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(in_range(chars, '0', 0x4D)));
        if ((seconds & ~squeezable) != 0) return false;

        // The pair symbol stands where the second character was, the first one drops out
        // of the output in its place: each lane carries the character before it, or the
        // symbol of the pair it completes.
        const __m256i upper = _mm256_cmpgt_epi8(chars, _mm256_set1_epi8(0x6E));
        const __m256i symbols = _mm256_add_epi8(
            chars, _mm256_blendv_epi8(_mm256_set1_epi8(0x71), _mm256_set1_epi8(-0x4E), upper));
        const __m256i lanes = _mm256_blendv_epi8(before, symbols, lanes_of(seconds));
        const std::uint32_t dropped = (seconds << 1) | (after_pair ? 1u : 0u);

        std::uint8_t* next = out;
        const __m128i halves[2] = {_mm256_castsi256_si128(lanes),
                                   _mm256_extracti128_si256(lanes, 1)};
        for (std::uint32_t group = 0; group < 4; ++group) {
            const std::uint32_t mask = (dropped >> (8 * group)) & 0xFFu;
            __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep[mask].data()));
            if ((group & 1u) != 0) order = _mm_add_epi8(order, _mm_set1_epi8(8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(next),
                             _mm_shuffle_epi8(halves[group / 2], order));
            next += 8 - _mm_popcnt_u32(mask);
        }
        put = static_cast<std::uint32_t>(next - out);
        after_pair = (seconds >> 31) != 0;
        return true;
    }

    TEXTPARTS_AVX2 static bool expand_whole(const std::uint8_t* at, std::uint8_t* out,
                                            std::int32_t& produced) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i low_pairs = in_range(bytes, 0x21, 0x0E);
        const __m256i high_pairs = in_range(bytes, static_cast<char>(0xA1), 0x3E);
        const __m256i pairs = _mm256_or_si256(low_pairs, high_pairs);
        const __m256i known = _mm256_or_si256(pairs, in_range(bytes, '0', 0x4D));
        if (static_cast<std::uint32_t>(_mm256_movemask_epi8(known)) != 0xFFFFFFFFu) return false;
        const __m256i chars = _mm256_add_epi8(
            bytes, _mm256_or_si256(_mm256_and_si256(low_pairs, _mm256_set1_epi8(0x4E)),
                                   _mm256_and_si256(high_pairs, _mm256_set1_epi8(-0x71))));
        const auto twice = static_cast<std::uint32_t>(_mm256_movemask_epi8(pairs));

        std::uint8_t* next = out;
        const __m128i halves[2] = {_mm256_castsi256_si128(chars),
                                   _mm256_extracti128_si256(chars, 1)};
        for (std::uint32_t group = 0; group < 4; ++group) {
            const std::uint32_t mask = (twice >> (8 * group)) & 0xFFu;
            __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kTwice[mask].data()));
            if ((group & 1u) != 0) order = _mm_add_epi8(order, _mm_set1_epi8(8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(next),
                             _mm_shuffle_epi8(halves[group / 2], order));
            next += 8 + _mm_popcnt_u32(mask);
        }
        produced = static_cast<std::int32_t>(next - out);
        return true;
    }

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
