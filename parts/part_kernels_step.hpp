#pragma once

// The one-character steps that the vector scans of the part kernels share: what happens at
// the characters where a stretch of plain ones ends.

#include <cstddef>
#include <cstdint>

#include "parts/part_format.hpp"
#include "parts/part_kernels.hpp"

namespace textparts::kernels {

// A range of bytes as the vector scans test for it: the first and how far the last lies
// beyond it.
struct ByteRange {
    char first;
    char span;
};

constexpr ByteRange byte_range(int first, int last) {
    return {static_cast<char>(first), static_cast<char>(last - first)};
}

// The plain body characters, '0' to '}'; the low pair symbols run on into them, so one range
// holds both; the high pair symbols.
inline constexpr ByteRange kPlainBytes =
    byte_range(part_format::kFirstPairable, part_format::kLastPairable);
inline constexpr ByteRange kLowSymbolsAndPlainBytes = byte_range(
    part_format::pair_symbol(part_format::kLastHighPairable + 1), part_format::kLastPairable);
inline constexpr ByteRange kHighSymbols =
    byte_range(part_format::pair_symbol(part_format::kFirstPairable),
               part_format::pair_symbol(part_format::kLastHighPairable));

enum class StepResult { went_on, stop, plain_follows };

// One character of squeezing. `plain_follows`: the character went out plainly behind the
// pending one and is pending now, so a stretch of plain characters may follow.
inline StepResult squeeze_step(std::uint8_t c, SqueezeStretch& s, std::uint8_t* out) {
    if (packed::ends_text(c)) return StepResult::stop;
    if (s.pending < 0) {
        s.pending = c;
        ++s.taken;
        return StepResult::went_on;
    }
    if (c == s.pending) {
        const int symbol = part_format::pair_symbol(c);
        if (symbol < 0) return StepResult::stop;
        out[s.put++] = static_cast<std::uint8_t>(symbol);
        s.pending = -1;
        ++s.taken;
        return StepResult::went_on;
    }
    out[s.put++] = static_cast<std::uint8_t>(s.pending);
    s.pending = c;
    ++s.taken;
    return StepResult::plain_follows;
}

// One byte of expanding; false when the kernel must stop before or after it.
inline bool expand_step(std::uint8_t b, ExpandStretch& e, std::uint8_t* out,
                        std::int32_t capacity) {
    using part_format::BodyStep;
    switch (part_format::expand_body_byte(b, out, e.held, capacity)) {
        case BodyStep::taken:
            ++e.taken;
            return true;
        case BodyStep::taken_full:
            ++e.taken;
            e.must_write = true;
            return false;
        case BodyStep::write_first:
            e.must_write = true;
            return false;
        case BodyStep::end:
        case BodyStep::bad:
            return false;
    }
    return false;
}

}  // namespace textparts::kernels
