#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/chunk.hpp"
#include "platform/file.hpp"

namespace textparts {

// Writes the bytes `out` holds, if any, and empties it; false when the write failed.
[[nodiscard]] inline bool write_held(platform::File& file, OutBuffer& out) {
    const bool written =
        out.held == 0 || file.write(out.data.data(), static_cast<std::size_t>(out.held));
    out.held = 0;
    return written;
}

// A sink for the core drivers that writes each buffer to a file.
struct FileSink {
    platform::File& file;

    [[nodiscard]] bool write(OutBuffer& out) const { return write_held(file, out); }
};

// Reads a file of a size measured beforehand, one chunk at a time, into one buffer: the
// source the stages give the core drivers.
class ChunkReader {
  public:
    ChunkReader(platform::File& file, std::int64_t size, Chunk& chunk)
        : file_(file), remaining_(size), chunk_(chunk) {}

    // Reads the next chunk: false when the file is used up, or when a read failed, delivered
    // fewer bytes than the file should still hold or found more than its measured size
    // (then failed() is true).
    bool next() {
        if (failed_ || ended_) return false;
        if (remaining_ <= 0) {
            // A file that grew, or a pseudo-file that measures less than it holds, must not
            // pass for one read in full: one more read has to find the end, and a read that
            // fails finds none.
            ended_ = true;
            failed_ = file_.read(chunk_.data(), 1) != 0 || file_.read_failed();
            length_ = 0;
            return false;
        }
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
    bool ended_ = false;
};

}  // namespace textparts
