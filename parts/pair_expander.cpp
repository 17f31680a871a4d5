#include "parts/pair_expander.hpp"

#include "parts/part_format.hpp"

namespace textparts {

PairExpander::Step PairExpander::expand(const std::uint8_t*& in, const std::uint8_t* end,
                                        OutBuffer& out) {
    using part_format::BodyByte;
    while (in < end) {
        if (kernels_.expand != nullptr) {
            const ExpandStretch e = kernels_.expand(in, end, out.data.data(), out.held, kChunkSize);
            in += e.taken;
            out.held = e.held;
            if (e.must_write) return Step::flush;
            if (in == end) break;
        }
        const part_format::BodyMeaning meaning = part_format::kBodyTable[*in];
        switch (meaning.kind) {
            case BodyByte::skip:
                ++in;
                break;
            case BodyByte::plain:
                ++in;
                out.put(meaning.character);
                if (out.room() == 0) return Step::flush;
                break;
            case BodyByte::pair:
                // Both characters go into the same write.
                if (out.held > kChunkSize - 3) return Step::flush;
                ++in;
                out.put(meaning.character);
                out.put(meaning.character);
                break;
            case BodyByte::end:
                ++in;
                out.put(meaning.character);
                return Step::done;
            case BodyByte::bad:
                return Step::bad_byte;
        }
    }
    return Step::need_input;
}

}  // namespace textparts
