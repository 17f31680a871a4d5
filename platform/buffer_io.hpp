#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/chunk.hpp"
#include "platform/file.hpp"

namespace textparts {

// Writes the bytes `out` holds, if any, and empties it; false when the write failed.
inline bool write_held(platform::File& file, OutBuffer& out) {
    const bool written =
        out.held == 0 || file.write(out.data.data(), static_cast<std::size_t>(out.held));
    out.held = 0;
    return written;
}

// Reads a file of a size measured beforehand, one chunk at a time, into one buffer.
class ChunkReader {
  public:
    ChunkReader(platform::File& file, std::int64_t size, Chunk& chunk)
        : file_(file), remaining_(size), chunk_(chunk) {}

    // Reads the next chunk: false when the file is used up, or when a read delivered fewer
    // bytes than the file should still hold (then failed() is true).
    bool next() {
        if (remaining_ <= 0 || failed_) return false;
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(remaining_, kChunkSize));
        length_ = file_.read(chunk_.data(), count);
        remaining_ -= static_cast<std::int64_t>(count);
        if (length_ != count) failed_ = true;
        return !failed_;
    }

    [[nodiscard]] const std::uint8_t* begin() const { return chunk_.data(); }
    [[nodiscard]] const std::uint8_t* end() const { return chunk_.data() + length_; }
    [[nodiscard]] bool failed() const { return failed_; }

  private:
    platform::File& file_;
    std::int64_t remaining_;
    Chunk& chunk_;
    std::size_t length_ = 0;
    bool failed_ = false;
};

}  // namespace textparts
