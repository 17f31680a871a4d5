#include "bench/core_benchmarks.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/sinks.hpp"
#include "bench/stage_data.hpp"
#include "bench/stage_drivers.hpp"

namespace textparts::bench {

namespace {

std::int64_t total_size(const std::vector<Bytes>& bodies) {
    std::int64_t size = 0;
    for (const auto& body : bodies) size += static_cast<std::int64_t>(body.size());
    return size;
}

std::int64_t size_of(const Bytes& bytes) {
    return static_cast<std::int64_t>(bytes.size());
}

// One core on the input of one stage.
struct CoreCase {
    std::string name;
    std::function<std::int64_t(const StageData&)> input_bytes;
    // What the core must write in one run, so that every timed run is checked whole.
    std::function<std::int64_t(const StageData&)> output_bytes;
    // Runs the core once over its whole input; false when it fails.
    std::function<bool(const StageData&, OutBuffer&, CountingSink&)> run;
    bool cuts_parts = false;  // reports how many parts one run made
};

std::vector<CoreCase> core_cases() {
    std::vector<CoreCase> cases;
    cases.push_back({"encode", [](const StageData& d) { return size_of(d.input); },
                     [](const StageData& d) { return size_of(d.packed); },
                     [](const StageData& d, OutBuffer& out, CountingSink& sink) {
                         encode(d.input, out, sink);
                         return true;
                     }});
    for (const std::int32_t part_size : {kLargePartSize, kSmallPartSize}) {
        cases.push_back({"squeeze/parts_" + std::to_string(part_size),
                         [](const StageData& d) { return size_of(d.packed); },
                         [](const StageData& d) { return d.squeezed_bytes; },
                         [part_size](const StageData& d, OutBuffer& out, CountingSink& sink) {
                             return squeeze(d.packed, part_size, kNoPartLimit, kHeaderLength, out,
                                            sink);
                         },
                         true});
    }
    cases.push_back({"expand/plain", [](const StageData& d) { return total_size(d.bodies); },
                     [](const StageData& d) { return size_of(d.packed); },
                     [](const StageData& d, OutBuffer& out, CountingSink& sink) {
                         return expand(d.bodies, out, sink);
                     }});
    cases.push_back({"expand/crlf_every_76",
                     [](const StageData& d) { return total_size(d.wrapped); },
                     [](const StageData& d) { return size_of(d.packed); },
                     [](const StageData& d, OutBuffer& out, CountingSink& sink) {
                         return expand(d.wrapped, out, sink);
                     }});
    cases.push_back({"decode", [](const StageData& d) { return size_of(d.packed); },
                     [](const StageData& d) { return size_of(d.input); },
                     [](const StageData& d, OutBuffer& out, CountingSink& sink) {
                         return decode(d.packed, out, sink);
                     }});
    return cases;
}

void run_memcpy(benchmark::State& state, std::int64_t size) {
    // Both buffers are written once here, so no page is first touched while timed.
    const Bytes source(static_cast<std::size_t>(size), 0x5A);
    Bytes copy(static_cast<std::size_t>(size), 0);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void run_core(benchmark::State& state, const CoreCase& core, const StageData& data) {
    const auto out = std::make_unique<OutBuffer>();
    const std::int64_t expected = core.output_bytes(data);
    std::int64_t parts = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        CountingSink sink;
        if (!core.run(data, *out, sink) || sink.bytes != expected) {
            state.SkipWithError("the core wrote other bytes than in setup");
            break;
        }
        parts = sink.parts;
    }
    state.SetBytesProcessed(state.iterations() * core.input_bytes(data));
    // The rate is of the input; this tells how fast the output came, which differs most
    // where runs pack tens of MiB into a few hundred KiB.
    state.counters["written_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * expected),
                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
    if (core.cuts_parts) state.counters["parts"] = static_cast<double>(parts);
}

}  // namespace

void register_core_benchmarks(std::size_t input_size) {
    for (const CoreCase& core : core_cases()) {
        for (const InputKind kind : kInputKinds) {
            const std::string name = core.name + "/" + std::string(name_of(kind));
            // Setup happens in the first benchmark that needs the data, outside the timing.
            const auto data = [kind, input_size]() -> const StageData& {
                return stage_data(kind, input_size);
            };
            const auto copy = [core, data](benchmark::State& state) {
                run_memcpy(state, core.input_bytes(data()));
            };
            const auto measure = [core, data](benchmark::State& state) {
                run_core(state, core, data());
            };
            // The library owns what it registers; the analyzer can't see that.
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
            benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), copy)
                ->Unit(benchmark::kMillisecond);
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
            benchmark::RegisterBenchmark(name.c_str(), measure)->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace textparts::bench
