/*
 * Counts characters and greedy pairs in packed text, mixing single steps with blocks of 64.
 * SetCount::add takes one character through add_one, then hands the rest of the piece to a block
 * counter chosen at construction for the active code path. The counters share one loop,
 * count_blocks_with, and differ in how they build the masks and count bits. Pair state passes
 * between steps, blocks and pieces through last_paired_ and last_, so where a piece is cut does
 * not change the result.
 */
#include "sets/set_count.hpp"

#include <cstddef>

#include "common/code_path.hpp"
#include "common/code_path_targets.hpp"
#include "common/packed_text.hpp"
#include "parts/pair_seconds.hpp"

#if defined(TEXTPARTS_SSE2_PATH)
#include <emmintrin.h>
#endif
#if defined(TEXTPARTS_X86_PATHS)
#include <immintrin.h>
#endif

namespace textparts {

namespace {

constexpr std::size_t kBlock = 64;

// std::popcount is a call into libgcc on a build for any x86-64.
constexpr int ones(std::uint64_t x) {
    // Sums neighbouring bits into fields of 2, 4, then 8 bits; the multiplication adds the eight
    // byte sums into the top byte, where the largest total, 64, still fits.
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// For the 64 characters at `at` (at - 1 readable): bit i of `equal` says that character i
// equals the one before it; `ends` is nonzero when one of them may end the text (the end
// mark, the end byte, or a byte between, which no packed text holds; the step by step count
// sorts them out).
struct BlockMasks {
    std::uint64_t equal;
    std::uint64_t ends;
};

struct SimpleBlocks {
    static BlockMasks masks(const std::uint8_t* at) {
        BlockMasks m{0, 0};
        for (std::size_t i = 0; i < kBlock; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (at[i] == at[i - 1]) m.equal |= bit;
            if (at[i] >= packed::kEndMark) m.ends |= bit;
        }
        return m;
    }
    static int ones_in(std::uint64_t x) { return ones(x); }
};

#if defined(TEXTPARTS_SSE2_PATH)
struct Sse2Blocks {
    static BlockMasks masks(const std::uint8_t* at) {
        BlockMasks m{0, 0};
        const __m128i last_plain = _mm_set1_epi8(static_cast<char>(packed::kEndMark - 1));
        for (std::size_t lane = 0; lane < kBlock; lane += 16) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + lane));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + lane - 1));
            const auto equal =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, before)));
            // Plain where the byte is at most the one below the end mark.
            const auto plain = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(now, last_plain), now)));
            m.equal |= std::uint64_t{equal} << lane;
            // The inversion also sets the 16 bits above the lane's mask; without 0xFFFF they would
            // show up as ends in the next lane.
            m.ends |= std::uint64_t{~plain & 0xFFFFu} << lane;
        }
        return m;
    }
    static int ones_in(std::uint64_t x) { return ones(x); }
};
#endif

// Whole blocks: the characters taken are a multiple of 64.
template <typename Blocks>
std::size_t count_blocks_with(const std::uint8_t* text, const std::uint8_t* end,
                              std::int64_t& pairs, bool& last_paired) {
    std::size_t taken = 0;
    const auto length = static_cast<std::size_t>(end - text);
    while (length - taken >= kBlock) {
        const BlockMasks m = Blocks::masks(text + taken);
        // Leaves the whole block uncounted, pairs and last_paired untouched, so that the caller
        // can step through it one character at a time.
        if (m.ends != 0) break;
        // Equal bits alone would count too many pairs: "aaaaa" sets four of them but holds two
        // pairs, so only every other bit of a run is kept. last_paired tells whether the character
        // before the block already closed a pair.
        const std::uint64_t seconds = kernels::pair_seconds(m.equal, last_paired);
        pairs += Blocks::ones_in(seconds);
        last_paired = (seconds >> 63) != 0;
        taken += kBlock;
    }
    return taken;
}

#if defined(TEXTPARTS_X86_PATHS)
#define TEXTPARTS_AVX2 TEXTPARTS_TARGET(TEXTPARTS_AVX2_FEATURES)
struct Avx2Blocks {
    TEXTPARTS_AVX2 static BlockMasks masks(const std::uint8_t* at) {
        BlockMasks m{0, 0};
        const __m256i last_plain = _mm256_set1_epi8(static_cast<char>(packed::kEndMark - 1));
        for (std::size_t lane = 0; lane < kBlock; lane += 32) {
            const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lane));
            const __m256i before =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + lane - 1));
            const auto equal =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(now, before)));
            const auto plain = static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(now, last_plain), now)));
            m.equal |= std::uint64_t{equal} << lane;
            // No mask as in the SSE2 version: all 32 bits belong to this lane.
            m.ends |= std::uint64_t{~plain} << lane;
        }
        return m;
    }
    TEXTPARTS_AVX2 static int ones_in(std::uint64_t x) {
        return static_cast<int>(_mm_popcnt_u64(x));
    }
};

TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
std::size_t count_blocks_avx2(const std::uint8_t* text, const std::uint8_t* end,
                              std::int64_t& pairs, bool& last_paired) {
    return count_blocks_with<Avx2Blocks>(text, end, pairs, last_paired);
}
#endif

// Paths compiled out, and those with no case here, fall to the plain loop; avx512 shares the AVX2
// counter.
SetCount::CountBlocks count_blocks_for(CodePath path) {
    switch (path) {
#if defined(TEXTPARTS_X86_PATHS)
        case CodePath::avx2:
        case CodePath::avx512:
            return count_blocks_avx2;
#endif
#if defined(TEXTPARTS_SSE2_PATH)
        case CodePath::sse2:
            return count_blocks_with<Sse2Blocks>;
#endif
        default:
            return count_blocks_with<SimpleBlocks>;
    }
}

}  // namespace

SetCount::SetCount(std::int64_t header_length)
    : header_length_(header_length), count_blocks_(count_blocks_for(active_code_path())) {}

void SetCount::add_one(std::uint8_t c) {
    if (packed::ends_text(c)) {
        ended_ = true;
        return;
    }
    ++characters_;
    // A character that closed a pair can't open the next one with its successor: in "aaa" the
    // second makes a pair, the third is left unpaired. The initial last_ of -1 equals no byte.
    if (c == last_ && !last_paired_) {
        ++pairs_;
        last_paired_ = true;
    } else {
        last_paired_ = false;
    }
    last_ = c;
}

void SetCount::add(const std::uint8_t* text, const std::uint8_t* end) {
    while (!ended_ && text < end) {
        // One character alone, so that a block's predecessor is in the piece.
        add_one(*text++);
        if (ended_) return;
        const std::size_t taken = count_blocks_(text, end, pairs_, last_paired_);
        // Fewer than 64 characters are left or the next block may hold an end; the loop then
        // advances by one character and tries again, so it still moves forward.
        if (taken == 0) continue;
        characters_ += static_cast<std::int64_t>(taken);
        text += taken;
        // The block counter updates the pairs and last_paired_ only; a stale last_ would make the
        // next add_one compare with the wrong character.
        last_ = text[-1];
    }
}

}  // namespace textparts
