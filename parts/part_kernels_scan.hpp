#pragma once

// The part kernels' loops, written once over a vector width. `V` supplies, for `V::width`
// bytes at a time:
//   squeeze_block(at, out): stores the bytes at at - 1 to `out` and returns a bit mask of the
//     bytes at `at` that equal their predecessor or end the text;
//   expand_block(at, out): stores the bytes at `at` to `out` and returns a bit mask of those
//     that are not plain packed-text characters.
// A `V` with whole_blocks also squeezes and expands blocks of `V::whole_width` bytes that hold
// pairs in one go:
//   squeeze_whole(at, out, after_pair, put): the block at `at`, whose predecessor is pending
//     or (after_pair) was the second of a pair; false, with nothing done, when the block
//     holds a character outside '0' to '}' (the end mark, or one that has no pair symbol);
//   expand_whole(at, out, produced): the block at `at`; false, with nothing done, unless it
//     holds only plain characters and pair symbols.
// Each ISA file instantiates these inside a function compiled for that ISA (TEXTPARTS_KERNEL).

#include <bit>
#include <cstddef>
#include <cstdint>

#include "parts/part_kernels_step.hpp"

namespace textparts::kernels {

template <typename V>
SqueezeStretch squeeze_with(const std::uint8_t* in, const std::uint8_t* end, int pending,
                            std::uint8_t* out, std::size_t budget) {
    SqueezeStretch s{0, 0, pending};
    const auto length = static_cast<std::size_t>(end - in);
    while (s.taken < length && s.put < budget) {
        if constexpr (V::whole_blocks) {
            // Once a character is taken, the one before the block is known: pending, or the
            // second of a pair.
            if (s.taken > 0) {
                bool after_pair = s.pending < 0;
                std::uint32_t put = 0;
                while (length - s.taken >= V::whole_width && budget - s.put >= V::whole_width &&
                       V::squeeze_whole(in + s.taken, out + s.put, after_pair, put)) {
                    s.taken += V::whole_width;
                    s.put += put;
                }
                s.pending = after_pair ? -1 : in[s.taken - 1];
                if (s.taken == length || s.put == budget) break;
            }
        }
        const StepResult step = squeeze_step(in[s.taken], s, out);
        if (step == StepResult::stop) break;
        if (step != StepResult::plain_follows) continue;
        // The pending character is the one just taken: every following character that
        // differs from its predecessor puts that predecessor out plainly.
        while (length - s.taken >= V::width && budget - s.put >= V::width) {
            const auto stops = V::squeeze_block(in + s.taken, out + s.put);
            const std::size_t plain =
                stops == 0 ? V::width : static_cast<std::size_t>(std::countr_zero(stops));
            s.taken += plain;
            s.put += plain;
            if (stops != 0) break;
        }
        s.pending = in[s.taken - 1];
    }
    return s;
}

template <typename V>
ExpandStretch expand_with(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                          std::int32_t held, std::int32_t capacity) {
    ExpandStretch e{0, held, false};
    const auto length = static_cast<std::size_t>(end - in);
    while (e.taken < length) {
        if constexpr (V::whole_blocks) {
            // Room for a block of pairs, and for a pair behind it: no write can fall due.
            std::int32_t produced = 0;
            while (length - e.taken >= V::whole_width &&
                   capacity - e.held >= std::int32_t{2 * V::whole_width + 3} &&
                   V::expand_whole(in + e.taken, out + e.held, produced)) {
                e.taken += V::whole_width;
                e.held += produced;
            }
            if (e.taken == length) break;
        }
        while (length - e.taken >= V::width &&
               static_cast<std::size_t>(capacity - e.held) >= V::width) {
            const auto others = V::expand_block(in + e.taken, out + e.held);
            const std::size_t plain =
                others == 0 ? V::width : static_cast<std::size_t>(std::countr_zero(others));
            e.taken += plain;
            e.held += static_cast<std::int32_t>(plain);
            if (others != 0) break;
        }
        if (e.held == capacity) {
            e.must_write = true;
            break;
        }
        if (e.taken == length || !expand_step(in[e.taken], e, out, capacity)) break;
    }
    return e;
}

}  // namespace textparts::kernels
