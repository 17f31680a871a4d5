#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace textparts {

// Files are read in chunks of at most this many bytes and output is gathered in buffers of
// this size before it is written.
inline constexpr std::int32_t kChunkSize = 200000;

using Chunk = std::array<std::uint8_t, kChunkSize>;

// An output buffer the in-memory cores fill and their stage writes out. `held` counts the
// bytes waiting; a stage that has written them sets it back to 0 and leaves `data` alone
// (the decoder relies on a full buffer of run bytes staying in place between writes).
struct OutBuffer {
    Chunk data;
    std::int32_t held = 0;

    [[nodiscard]] std::int32_t room() const { return kChunkSize - held; }
    void put(std::uint8_t c) { data[static_cast<std::size_t>(held++)] = c; }
    void append(const std::uint8_t* bytes, std::int32_t count) {
        std::memcpy(data.data() + held, bytes, static_cast<std::size_t>(count));
        held += count;
    }
};

// What a stage reads into and writes from: allocated once per stage.
struct StageBuffers {
    Chunk input;
    OutBuffer output;
};

}  // namespace textparts
