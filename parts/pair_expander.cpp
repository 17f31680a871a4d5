/*
 * Expands body bytes in bulk where the code path has a kernel, and settles the byte a kernel stops
 * at with the single-byte rules. Progress lives in `in` and `out`, so the caller can write the
 * buffer and call again.
 */
#include "parts/pair_expander.hpp"

#include "parts/part_format.hpp"

namespace textparts {

PairExpander::Step PairExpander::expand(const std::uint8_t*& in, const std::uint8_t* end,
                                        OutBuffer& out) {
    using part_format::BodyStep;
    while (in < end) {
        if (kernels_.expand != nullptr) {
            const ExpandStretch e = kernels_.expand(in, end, out.data.data(), out.held, kChunkSize);
            in += e.taken;
            out.held = e.held;
            // Comes before the input check, since the buffer can fill on the last byte.
            if (e.must_write) return Step::flush;
            if (in == end) break;
        }
        switch (part_format::expand_body_byte(*in, out.data.data(), out.held, kChunkSize)) {
            case BodyStep::taken:
                ++in;
                break;
            case BodyStep::taken_full:
                ++in;
                return Step::flush;
            case BodyStep::write_first:
                return Step::flush;
            case BodyStep::end:
                ++in;
                // There is room: a pair leaves at least one byte free, and a full buffer is
                // flushed at once.
                out.put(packed::kEndMark);
                return Step::done;
            case BodyStep::bad:
                return Step::bad_byte;
        }
    }
    return Step::need_input;
}

}  // namespace textparts
