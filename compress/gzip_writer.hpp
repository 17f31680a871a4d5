#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/chunk.hpp"
#include "compress/gzip_settings.hpp"
#include "compress/zlib_memory.hpp"

namespace textparts {

// Bytes into one gzip member (RFC 1952) with the original name and modification time in its
// header, deflated with the settings of compress/gzip_settings.hpp. The bytes may come in
// pieces of any size; the stream is the same whatever the pieces. No file is touched: the
// caller writes `out` when a call asks for it and after finish() has answered done. zlib's
// state is allocated once, by start().
class GzipWriter {
  public:
    enum class Step {
        need_input,  // all of the piece is taken
        flush,       // write what `out` holds, set `held` to 0 and call again
        done,        // finish() only: the trailer is in `out`
        failed,      // start() was refused or not called; stays so
    };
    enum class Start { ok, bad_level, bad_name, out_of_memory };

    GzipWriter();
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    // `name` goes into the header as it is (no NUL, at most gzip::kMaxHeaderName bytes; empty
    // for none); `mtime` in seconds since 1970 (0: none). Once per writer.
    Start start(std::string_view name, std::uint32_t mtime, int level = gzip::kDefaultLevel);

    // Takes bytes from [in, end), advancing `in`.
    Step compress(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);
    // Ends the deflate block under way (an empty block of 10 bits follows it), so that the
    // stream made so far holds all of the bytes taken but a few bits: need_input once done.
    // Where a face calls it is part of the stream, so every face calls it at the same byte.
    Step end_block(OutBuffer& out);
    // After the last piece: the end of the deflate data and the trailer.
    Step finish(OutBuffer& out);

    // The bytes taken and the stream's bytes made so far (zlib's own totals are 32 bits on
    // Windows).
    [[nodiscard]] std::uint64_t bytes_in() const { return bytes_in_; }
    [[nodiscard]] std::uint64_t bytes_out() const { return bytes_out_; }
    [[nodiscard]] std::int64_t allocations() const { return count_.allocations; }

  private:
    struct Stream;
    Step deflate_into(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out, int flush);

    std::unique_ptr<Stream> stream_;  // zlib keeps pointers into it: it never moves
    std::array<char, gzip::kMaxHeaderName + 1> name_{};
    gzip::AllocationCount count_;
    std::uint64_t bytes_in_ = 0;
    std::uint64_t bytes_out_ = 0;
    bool started_ = false;
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace textparts
