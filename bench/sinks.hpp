#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/chunk.hpp"

namespace textparts::bench {

// Stands in for the file writes while a benchmark is timed (a sink for the core drivers): the
// buffer is handed to a barrier the compiler can't see through, then emptied, and only the byte
// count is kept.
struct CountingSink {
    std::int64_t bytes = 0;
    std::int64_t parts = 1;

    bool write(OutBuffer& out) {
        benchmark::DoNotOptimize(out.data.data());
        benchmark::ClobberMemory();
        bytes += out.held;
        out.held = 0;
        return true;
    }
    bool next_part(std::int64_t /*index*/) {
        ++parts;
        return true;
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        benchmark::DoNotOptimize(data);
        bytes += static_cast<std::int64_t>(count);
        return true;
    }
};

// Keeps everything written, part by part, to feed the next stage in setup.
struct CollectingSink {
    std::vector<std::vector<std::uint8_t>> parts{1};

    bool write(OutBuffer& out) {
        write_bytes(out.data.data(), static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
    bool next_part(std::int64_t /*index*/) {
        parts.emplace_back();
        return true;
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        parts.back().insert(parts.back().end(), data, data + count);
        return true;
    }
    // Everything in one piece, for the stages that write a single file.
    [[nodiscard]] std::vector<std::uint8_t> joined() const {
        std::vector<std::uint8_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
};

}  // namespace textparts::bench
