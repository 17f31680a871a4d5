#pragma once

// The page's files, through the imports of web/wasm_imports.js: a source that reads the
// open file in slices, and the sink every output file goes to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/chunk.hpp"

extern "C" {
// Opens the file the page knows by `name` (the file to split: an empty name); false when
// there is none. Reading starts at its first byte.
bool tp_source_open(const char* name, std::size_t length);
// Up to `capacity` next bytes of the open file; 0 at its end.
std::int32_t tp_source_read(std::uint8_t* into, std::int32_t capacity);
// A file that will be opened soon (the next parts, in order); the page may start reading it.
void tp_source_expect(const char* name, std::size_t length);
// A new output file begins (a part, or the rebuilt file), then its bytes in order.
void tp_sink_open(std::int32_t index, const char* name, std::size_t length);
void tp_sink_write(const std::uint8_t* bytes, std::int32_t length);
// The join's set bytes as they are decoded, for the page's hash: the file's own, or a
// compressed set's gzip stream that the sink takes inflated.
void tp_sink_set_bytes(const std::uint8_t* bytes, std::int32_t length);
// Returns once the page's output can take more: a file being written into may be behind.
// Only the join waits (web/CMakeLists.txt names the calls on its way for Asyncify).
void tp_sink_wait();
}

namespace textparts::web {

inline bool open_source(std::string_view name) {
    return tp_source_open(name.data(), name.size());
}

inline void expect_source(std::string_view name) {
    tp_source_expect(name.data(), name.size());
}

// The open file in slices, for the drivers. A read the worker can't make ends the slices;
// the worker then voids the answer itself, so the source never reports a failure.
class PageSource {
  public:
    bool next() {
        read_before_ += end_ - begin_;
        const std::int32_t length = tp_source_read(slice_.data(), kSliceSize);
        begin_ = slice_.data();
        end_ = begin_ + (length > 0 ? length : 0);
        return begin_ != end_;
    }
    [[nodiscard]] const std::uint8_t* begin() const { return begin_; }
    [[nodiscard]] const std::uint8_t* end() const { return end_; }
    [[nodiscard]] static bool failed() { return false; }
    // Where `at`, within the slice, is in the file.
    [[nodiscard]] std::int64_t offset_of(const std::uint8_t* at) const {
        return read_before_ + (at - begin_);
    }

  private:
    // A few buffers of the cores per slice, so that each wait for the page pays off.
    static constexpr std::int32_t kSliceSize = 4 << 20;
    alignas(64) static inline std::array<std::uint8_t, kSliceSize> slice_{};

    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::int64_t read_before_ = 0;
};

inline void sink_open(std::int32_t index, std::string_view name) {
    tp_sink_open(index, name.data(), name.size());
}

inline void sink_write(const std::uint8_t* bytes, std::size_t length) {
    if (length > 0) tp_sink_write(bytes, static_cast<std::int32_t>(length));
}

// Hands what a driver wrote on to the page's output file, as a sink.
inline bool sink_write(OutBuffer& out) {
    sink_write(out.data.data(), static_cast<std::size_t>(out.held));
    out.held = 0;
    return true;
}

}  // namespace textparts::web
