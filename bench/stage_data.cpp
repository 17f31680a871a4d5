/*
 * Makes the input of each benchmarked stage by running the stages in order: encode, squeeze, then
 * line wrapping of the part bodies. It then goes back through expand and decode and compares, so a
 * broken core ends the process in setup instead of being timed. The result is kept per input kind
 * and shared by the benchmarks that ask for it.
 */
#include "bench/stage_data.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/sinks.hpp"
#include "bench/stage_drivers.hpp"

namespace textparts::bench {

namespace {

[[noreturn]] void fail(const char* what, InputKind kind) {
    (void)std::fprintf(stderr, "setup of the %s input failed: %s\n", name_of(kind).data(), what);
    std::exit(1);
}

Bytes wrap_lines(const Bytes& body) {
    Bytes wrapped;
    // Room for two bytes per full line and two for a shorter last one: a body of 100 characters
    // reserves 100 + 2 + 2 = 104, just what its two lines take.
    wrapped.reserve(body.size() + body.size() / kWrappedLineLength * 2 + 2);
    // The last line gets a CR LF too, even when it is short; an empty body stays empty.
    for (std::size_t at = 0; at < body.size(); at += kWrappedLineLength) {
        const std::size_t end = std::min(body.size(), at + kWrappedLineLength);
        wrapped.insert(wrapped.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                       body.begin() + static_cast<std::ptrdiff_t>(end));
        wrapped.push_back('\r');
        wrapped.push_back('\n');
    }
    return wrapped;
}

std::unique_ptr<StageData> make_stage_data(InputKind kind, std::size_t input_size) {
    auto data = std::make_unique<StageData>();
    auto out = std::make_unique<OutBuffer>();
    data->input = make_input(kind, input_size);

    CollectingSink packed;
    encode(data->input, *out, packed);
    data->packed = packed.joined();

    CollectingSink squeezed;
    if (!squeeze(data->packed, kLargePartSize, kNoPartLimit, kHeaderLength, *out, squeezed)) {
        fail("the packed text holds a pair without a symbol", kind);
    }
    // Moves the parts out, so squeezed must not be read after this.
    data->bodies = std::move(squeezed.parts);
    for (const auto& body : data->bodies) {
        data->squeezed_bytes += static_cast<std::int64_t>(body.size());
        data->wrapped.push_back(wrap_lines(body));
    }

    // The plain and the wrapped bodies must expand to the same packed text, which shows that the
    // added line ends don't change the result.
    for (const auto* bodies : {&data->bodies, &data->wrapped}) {
        CollectingSink expanded;
        if (!expand(*bodies, *out, expanded) || expanded.joined() != data->packed) {
            fail("the part bodies don't expand to the packed text", kind);
        }
    }
    CollectingSink decoded;
    if (!decode(data->packed, *out, decoded) || decoded.joined() != data->input) {
        fail("the packed text doesn't decode to the input", kind);
    }
    return data;
}

}  // namespace

// Slots go by kind alone, so every call must pass the same input_size, as register_core_benchmarks
// does. The static array keeps the returned reference valid between benchmarks.
const StageData& stage_data(InputKind kind, std::size_t input_size) {
    static std::array<std::unique_ptr<StageData>, std::size(kInputKinds)> made;
    // The enum's values count up from 0 and kInputKinds lists each of them, so the index stays
    // within the array.
    auto& slot = made[static_cast<std::size_t>(kind)];
    if (!slot) slot = make_stage_data(kind, input_size);
    return *slot;
}

}  // namespace textparts::bench
