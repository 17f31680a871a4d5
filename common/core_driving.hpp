#pragma once

// What the drivers of the four cores (codec/*_driver.hpp, parts/*_driver.hpp) read from and
// write to. Only freestanding headers, so that the drivers build into the bare test image.
//
// A source hands out pieces: next() makes the next one current and is false when none is
// left, begin() and end() bound it, and failed() says whether the pieces ran out because a
// read failed. ChunkReader (platform/buffer_io.hpp) reads a file so; PieceSource cuts bytes
// in memory.
//
// A sink takes what a core put into `out`: write(out) takes the bytes `out` holds, if any,
// sets `held` to 0 and leaves `data` alone (the decoder relies on that). It answers false
// when it could not take them, which ends the drive. The drivers call write() exactly where
// a stage writes its file.
//
// A driver's take() has the form of a sink's write: FeedSink hands each buffer to the next
// core's driver, so that cores chain in memory without a file between them.

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "common/chunk.hpp"

namespace textparts {

template <typename S>
concept PieceSourceFor = requires(S& source) {
    { source.next() } -> std::same_as<bool>;
    { source.begin() } -> std::convertible_to<const std::uint8_t*>;
    { source.end() } -> std::convertible_to<const std::uint8_t*>;
    { source.failed() } -> std::same_as<bool>;
};

template <typename S>
concept BufferSink = requires(S& sink, OutBuffer& out) {
    { sink.write(out) } -> std::same_as<bool>;
};

// Bytes in memory, in pieces of `piece` bytes (the last one may be shorter).
class PieceSource {
  public:
    PieceSource(const std::uint8_t* data, std::size_t length, std::size_t piece)
        : stop_(data + length), piece_(piece), begin_(data), end_(data) {}

    bool next() {
        begin_ = end_;
        if (begin_ == stop_) return false;
        const auto left = static_cast<std::size_t>(stop_ - begin_);
        end_ = begin_ + (piece_ < left ? piece_ : left);
        return true;
    }
    [[nodiscard]] const std::uint8_t* begin() const { return begin_; }
    [[nodiscard]] const std::uint8_t* end() const { return end_; }
    [[nodiscard]] static bool failed() { return false; }

  private:
    const std::uint8_t* stop_;
    std::size_t piece_;
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
};

// Hands what one core wrote to the driver of the next one; false once that driver failed.
template <typename Driver>
class FeedSink {
  public:
    explicit FeedSink(Driver& next) : next_(next) {}

    bool write(OutBuffer& out) {
        if (out.held > 0) next_.take(out.data.data(), out.data.data() + out.held);
        out.held = 0;
        return !next_.failed();
    }

  private:
    Driver& next_;
};

}  // namespace textparts
