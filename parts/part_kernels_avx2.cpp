// The part kernels with AVX2: plain stretches thirty-two bytes at a time, blocks that hold
// pairs sixty-four at a time.

#include "common/code_path_targets.hpp"
#include "parts/pair_seconds.hpp"
#include "parts/part_kernels_scan.hpp"

#if defined(TEXTPARTS_X86_PATHS)

#include <immintrin.h>

#include <array>

#define TEXTPARTS_AVX2 TEXTPARTS_TARGET(TEXTPARTS_AVX2_FEATURES)

namespace textparts::kernels {

namespace {

// Shuffle orders for eight lanes of a sixteen-lane half, by a mask of those lanes: `half` 1
// takes the upper eight lanes, so its lane numbers start at 8. Lanes past the end are 0x80,
// which a shuffle turns into zeros.
constexpr std::uint8_t kNone = 0x80;

// The lanes whose bit is clear, in order: what eight lanes keep when the second characters
// of their pairs drop out.
constexpr std::array<std::array<std::array<std::uint8_t, 8>, 256>, 2> make_keep_table() {
    std::array<std::array<std::array<std::uint8_t, 8>, 256>, 2> table{};
    for (std::uint8_t half = 0; half < 2; ++half) {
        for (std::size_t mask = 0; mask < 256; ++mask) {
            std::size_t at = 0;
            for (std::uint8_t lane = 0; lane < 8; ++lane) {
                if (((mask >> lane) & 1u) == 0) {
                    table[half][mask][at++] = static_cast<std::uint8_t>(8 * half + lane);
                }
            }
            while (at < 8) table[half][mask][at++] = kNone;
        }
    }
    return table;
}

// Every lane in order, twice where its bit is set: eight lanes whose pair symbols each
// become two characters.
constexpr std::array<std::array<std::array<std::uint8_t, 16>, 256>, 2> make_twice_table() {
    std::array<std::array<std::array<std::uint8_t, 16>, 256>, 2> table{};
    for (std::uint8_t half = 0; half < 2; ++half) {
        for (std::size_t mask = 0; mask < 256; ++mask) {
            std::size_t at = 0;
            for (std::uint8_t lane = 0; lane < 8; ++lane) {
                const auto index = static_cast<std::uint8_t>(8 * half + lane);
                table[half][mask][at++] = index;
                if (((mask >> lane) & 1u) != 0) table[half][mask][at++] = index;
            }
            while (at < 16) table[half][mask][at++] = kNone;
        }
    }
    return table;
}

// For sixteen lanes of which at most `lane` is marked (16 for none): every lane but that one,
// in order, then zeros.
constexpr std::array<std::array<std::uint8_t, 16>, 17> make_skip_one_table() {
    std::array<std::array<std::uint8_t, 16>, 17> table{};
    for (std::size_t lane = 0; lane <= 16; ++lane) {
        std::size_t at = 0;
        for (std::uint8_t from = 0; from < 16; ++from) {
            if (from != lane) table[lane][at++] = from;
        }
        while (at < 16) table[lane][at++] = kNone;
    }
    return table;
}

alignas(64) constexpr auto kKeep = make_keep_table();
alignas(64) constexpr auto kTwice = make_twice_table();
alignas(64) constexpr auto kSkipOne = make_skip_one_table();

// How many lanes a mask marks, unsigned so that pointer steps need no sign extension.
TEXTPARTS_AVX2 std::size_t lanes_in(std::uint32_t mask) {
    return static_cast<std::uint32_t>(_mm_popcnt_u32(mask));
}

// The marked lane of a sixteen-lane mask that has at most one, 16 for none.
inline std::uint32_t only_lane(std::uint32_t mask16) {
    return static_cast<std::uint32_t>(__builtin_ctz(mask16 | 0x10000u));
}

TEXTPARTS_AVX2 __m256i load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

TEXTPARTS_AVX2 std::uint64_t mask_of(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// The bits of `bits` as lanes of two vectors, 0xFF where a bit is set.
TEXTPARTS_AVX2 void lanes_of(std::uint64_t bits, __m256i& low, __m256i& high) {
    const __m256i all = _mm256_set1_epi64x(static_cast<long long>(bits));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const __m256i low_bytes = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                               2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i high_bytes = _mm256_add_epi8(low_bytes, _mm256_set1_epi8(4));
    low = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, low_bytes), bit), bit);
    high = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(all, high_bytes), bit), bit);
}

// Lanes holding a byte of `range`.
TEXTPARTS_AVX2 __m256i in_range(__m256i chars, ByteRange range) {
    const __m256i offset = _mm256_sub_epi8(chars, _mm256_set1_epi8(range.first));
    return _mm256_cmpeq_epi8(_mm256_max_epu8(offset, _mm256_set1_epi8(range.span)),
                             _mm256_set1_epi8(range.span));
}

TEXTPARTS_AVX2 bool all_lanes(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(low, high))) ==
           0xFFFFFFFFu;
}

// The four sixteen-lane quarters of two vectors.
struct Quarters {
    __m128i q[4];
    TEXTPARTS_AVX2 Quarters(__m256i low, __m256i high)
        : q{_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1),
            _mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1)} {}
};

// The pair symbol of each squeezable character: '0'-'n' to 0xA1-0xDF, 'o'-'}' to 0x21-0x2F.
TEXTPARTS_AVX2 __m256i symbols_of(__m256i chars) {
    using namespace part_format;
    const __m256i upper =
        _mm256_cmpgt_epi8(chars, _mm256_set1_epi8(static_cast<char>(kLastHighPairable)));
    return _mm256_add_epi8(chars, _mm256_blendv_epi8(_mm256_set1_epi8(kHighPairOffset),
                                                     _mm256_set1_epi8(-kLowPairOffset), upper));
}

// Lanes outside '0' to '}'. Moved up by 0x50, '0' to '}' become 0x80 to 0xCD, the lowest
// signed values; every other byte lands above them.
TEXTPARTS_AVX2 __m256i unsqueezable(__m256i chars) {
    return _mm256_cmpgt_epi8(_mm256_add_epi8(chars, _mm256_set1_epi8(0x50)),
                             _mm256_set1_epi8(static_cast<char>(0xCD)));
}

TEXTPARTS_AVX2 bool all_squeezable(__m256i low, __m256i high) {
    const __m256i any = _mm256_or_si256(unsqueezable(low), unsqueezable(high));
    return _mm256_testz_si256(any, any) != 0;
}

// Plain characters and pair symbols: the low symbols and the plain characters make one
// range, 0x21 to '}'.
TEXTPARTS_AVX2 __m256i body_bytes(__m256i bytes) {
    return _mm256_or_si256(in_range(bytes, kLowSymbolsAndPlainBytes),
                           in_range(bytes, kHighSymbols));
}

// Among body bytes the high nibble tells a pair symbol, and how far it lies from its
// character: 0x2_ up by kLowPairOffset, 0xA_ to 0xD_ down by kHighPairOffset. Zero for plain
// characters.
TEXTPARTS_AVX2 __m256i pair_offsets(__m256i bytes) {
    constexpr char kUp = part_format::kLowPairOffset;
    constexpr char kDown = -part_format::kHighPairOffset;
    const __m256i by_nibble =
        _mm256_setr_epi8(0, 0, kUp, 0, 0, 0, 0, 0, 0, 0, kDown, kDown, kDown, kDown, 0, 0,  //
                         0, 0, kUp, 0, 0, 0, 0, 0, 0, 0, kDown, kDown, kDown, kDown, 0, 0);
    return _mm256_shuffle_epi8(
        by_nibble, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F)));
}

struct Avx2 {
    static constexpr std::size_t width = 32;
    static constexpr bool whole_blocks = true;
    static constexpr std::size_t whole_width = 64;

    TEXTPARTS_AVX2 static bool squeeze_whole(const std::uint8_t* at, std::uint8_t* out,
                                             bool& after_pair, std::uint32_t& put) {
        const __m256i chars[2] = {load(at), load(at + 32)};
        const __m256i before[2] = {load(at - 1), load(at + 31)};
        // Only '0' to '}' go in bulk: the end mark and bytes packed text never holds are
        // left to the single steps.
        if (!all_squeezable(chars[0], chars[1])) return false;
        __m256i is_second[2] = {_mm256_cmpeq_epi8(chars[0], before[0]),
                                _mm256_cmpeq_epi8(chars[1], before[1])};
        const std::uint64_t equal = mask_of(is_second[0], is_second[1]);
        // A character equal to its predecessor completes a pair unless that one completed a
        // pair itself: only stretches of such characters, or one at lane 0 behind a pair,
        // need the parity worked out.
        std::uint64_t seconds = equal;
        if ((equal & ((equal << 1) | (after_pair ? 1u : 0u))) != 0) {
            seconds = pair_seconds(equal, after_pair);
            lanes_of(seconds, is_second[0], is_second[1]);
        }

        // The pair symbol stands where the second character was, the first one drops out
        // of the output in its place: each lane carries the character before it, or the
        // symbol of the pair it completes.
        const Quarters lanes(_mm256_blendv_epi8(before[0], symbols_of(chars[0]), is_second[0]),
                             _mm256_blendv_epi8(before[1], symbols_of(chars[1]), is_second[1]));
        const std::uint64_t dropped = (seconds << 1) | (after_pair ? 1u : 0u);

        // Sixteen lanes at a time; pairs are rare enough that most quarters drop one lane
        // at most, which one shuffle packs. The others go as two groups of eight.
        std::uint8_t* next = out;
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            const auto mask = static_cast<std::uint32_t>(dropped >> (16 * quarter)) & 0xFFFFu;
            const __m128i from = lanes.q[quarter];
            if ((mask & (mask - 1)) == 0) {
                const __m128i order = _mm_load_si128(
                    reinterpret_cast<const __m128i*>(kSkipOne[only_lane(mask)].data()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(next), _mm_shuffle_epi8(from, order));
                next += 16 - lanes_in(mask);
                continue;
            }
            for (std::size_t half = 0; half < 2; ++half) {
                const std::uint32_t group = (mask >> (8 * half)) & 0xFFu;
                const __m128i order =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeep[half][group].data()));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(next), _mm_shuffle_epi8(from, order));
                next += 8 - lanes_in(group);
            }
        }
        put = static_cast<std::uint32_t>(next - out);
        after_pair = (seconds >> 63) != 0;
        return true;
    }

    TEXTPARTS_AVX2 static bool expand_whole(const std::uint8_t* at, std::uint8_t* out,
                                            std::int32_t& produced) {
        const __m256i bytes[2] = {load(at), load(at + 32)};
        if (!all_lanes(body_bytes(bytes[0]), body_bytes(bytes[1]))) return false;
        const __m256i offsets[2] = {pair_offsets(bytes[0]), pair_offsets(bytes[1])};
        const std::uint64_t twice = ~mask_of(_mm256_cmpeq_epi8(offsets[0], _mm256_setzero_si256()),
                                             _mm256_cmpeq_epi8(offsets[1], _mm256_setzero_si256()));
        const Quarters chars(_mm256_add_epi8(bytes[0], offsets[0]),
                             _mm256_add_epi8(bytes[1], offsets[1]));

        // Group g of eight lanes goes to 8 g plus the pair symbols before it.
        std::uint64_t rest = twice;
        std::uint8_t* next = out;
        for (std::size_t group = 0; group < 8; ++group) {
            const auto mask = static_cast<std::uint32_t>(rest & 0xFFu);
            rest >>= 8;
            const __m128i order =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kTwice[group & 1u][mask].data()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(next + 8 * group),
                             _mm_shuffle_epi8(chars.q[group / 2], order));
            next += lanes_in(mask);
        }
        next += 64;
        produced = static_cast<std::int32_t>(next - out);
        return true;
    }

    TEXTPARTS_AVX2 static std::uint32_t squeeze_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m256i chars = load(at);
        const __m256i before = load(at - 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), before);
        const __m256i end_mark = _mm256_set1_epi8(static_cast<char>(packed::kEndMark));
        const __m256i end_byte = _mm256_set1_epi8(static_cast<char>(packed::kEndByte));
        const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(chars, before),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(chars, end_mark),
                                                              _mm256_cmpeq_epi8(chars, end_byte)));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(stops));
    }

    TEXTPARTS_AVX2 static std::uint32_t expand_block(const std::uint8_t* at, std::uint8_t* out) {
        const __m256i chars = load(at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), chars);
        return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(in_range(chars, kPlainBytes)));
    }
};

}  // namespace

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
SqueezeStretch squeeze_avx2(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget) {
    return squeeze_with<Avx2>(in, end, pending, out, budget);
}

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
ExpandStretch expand_avx2(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity) {
    return expand_with<Avx2>(in, end, out, held, capacity);
}

}  // namespace textparts::kernels

#endif
