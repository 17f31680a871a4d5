/*
 * Gives each input kind its name in benchmark titles and its bytes, which a generator with a seed
 * of that kind's own writes into a buffer of the requested size.
 */
#include "bench/sample_inputs.hpp"

#include "testdata/sample_bytes.hpp"

namespace textparts::bench {

// Returns views of string literals, which end in a zero; the setup failure message in
// bench/stage_data.cpp relies on that when it passes data() to %s.
std::string_view name_of(InputKind kind) {
    switch (kind) {
        case InputKind::random:
            return "random";
        case InputKind::text:
            return "text";
        case InputKind::runs:
            return "runs";
    }
    return "?";
}

Bytes make_input(InputKind kind, std::size_t size) {
    Bytes bytes(size);
    switch (kind) {
        case InputKind::random:
            testdata::fill_random(bytes.data(), size, 0x7E57'0001);
            break;
        case InputKind::text:
            testdata::fill_prose(bytes.data(), size, 0x7E57'0002);
            break;
        case InputKind::runs:
            testdata::fill_flat_areas(bytes.data(), size, 0x7E57'0003);
            break;
    }
    return bytes;
}

}  // namespace textparts::bench
