#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "common/chunk.hpp"
#include "compress/gzip_faults.hpp"
#include "compress/gzip_settings.hpp"
#include "compress/zlib_memory.hpp"
#include "sets/file_names.hpp"

namespace textparts {

// One gzip member (RFC 1952) back into its bytes, with the CRC-32 and the length of the
// trailer checked, and nothing allowed after it: neither a second member, which gzip(1)
// would join on, nor any other byte. The stream may come in pieces of any size; a fault is
// the same whatever the pieces. No file is touched: the caller writes `out` when a call asks
// for it, and once more after finish() has answered done. zlib's state is allocated at the
// first call, its window at the first output; nothing after that.
class GzipReader {
  public:
    enum class Step {
        need_input,  // all of the piece is taken and the stream goes on
        flush,       // write what `out` holds, set `held` to 0 and call again
        done,        // the stream has ended; bytes after it are still refused
        damaged,     // fault() says why; stays so
    };

    GzipReader();
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Takes stream bytes from [in, end), advancing `in`.
    Step inflate(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);
    // After the last piece: done, or damaged when the stream did not end (truncated) or a
    // byte after it leaves a doubt that is now settled.
    Step finish();

    [[nodiscard]] GzipFault fault() const { return fault_; }
    [[nodiscard]] bool header_complete() const;
    // The header's modification time in seconds since 1970, 0 for none.
    [[nodiscard]] std::uint32_t mtime() const;
    // The original name as the header has it, only where it may name a file in the directory
    // meant under `rules` (sets/file_names.hpp); none when the header has none or it may not.
    [[nodiscard]] std::optional<std::string_view> usable_name(NameRules rules) const;
    // The name as the header has it, unchecked: for a message, escaped (escape_for_terminal).
    [[nodiscard]] std::string_view unchecked_name() const;

    [[nodiscard]] std::uint64_t bytes_in() const { return bytes_in_; }
    [[nodiscard]] std::uint64_t bytes_out() const { return bytes_out_; }
    [[nodiscard]] std::int64_t allocations() const { return count_.allocations; }

  private:
    struct Stream;
    enum class Phase : std::uint8_t { header_and_data, ended, maybe_member, damaged };

    Step fail(GzipFault fault);
    Step after_end(const std::uint8_t*& in, const std::uint8_t* end);
    GzipFault data_error() const;

    std::unique_ptr<Stream> stream_;  // zlib keeps pointers into it: it never moves
    // One more than the longest name, so that a longer one shows by having no NUL.
    std::array<char, gzip::kMaxHeaderName + 2> name_{};
    gzip::AllocationCount count_;
    std::uint64_t bytes_in_ = 0;
    std::uint64_t bytes_out_ = 0;
    Phase phase_ = Phase::header_and_data;
    GzipFault fault_ = GzipFault::none;
    bool started_ = false;
    bool name_checked_ = false;
};

}  // namespace textparts
