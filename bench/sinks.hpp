#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/chunk.hpp"

namespace textparts::bench {

// Stands in for the file writes while a benchmark is timed: the buffer is handed to a
// barrier the compiler can't see through, then emptied, and only the byte count is kept.
struct CountingSink {
    std::int64_t bytes = 0;
    std::int64_t parts = 1;

    void write(OutBuffer& out) {
        benchmark::DoNotOptimize(out.data.data());
        benchmark::ClobberMemory();
        bytes += out.held;
        out.held = 0;
    }
    void next_part() { ++parts; }
    void write_bytes(const std::uint8_t* data, std::size_t count) {
        benchmark::DoNotOptimize(data);
        bytes += static_cast<std::int64_t>(count);
    }
};

// Keeps everything written, part by part, to feed the next stage in setup.
struct CollectingSink {
    std::vector<std::vector<std::uint8_t>> parts{1};

    void write(OutBuffer& out) {
        write_bytes(out.data.data(), static_cast<std::size_t>(out.held));
        out.held = 0;
    }
    void next_part() { parts.emplace_back(); }
    void write_bytes(const std::uint8_t* data, std::size_t count) {
        parts.back().insert(parts.back().end(), data, data + count);
    }
    // Everything in one piece, for the stages that write a single file.
    [[nodiscard]] std::vector<std::uint8_t> joined() const {
        std::vector<std::uint8_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

}  // namespace textparts::bench
