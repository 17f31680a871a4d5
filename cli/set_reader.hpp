#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sets/core_streams.hpp"
#include "codec/checked_decoding.hpp"
#include "common/chunk.hpp"
#include "parts/set_check.hpp"
#include "platform/file.hpp"

namespace textparts::cli {

// Decoded bytes that are only counted.
class DiscardingSink : public ByteSink {
  public:
    bool write(Bytes /*bytes*/) override { return true; }
};

// The checked decoder's output, into a ByteSink.
struct DecodedBytes {
    ByteSink& sink;
    bool write(OutBuffer& out) {
        const bool taken =
            out.held == 0 || sink.write(Bytes(out.data.data(), static_cast<std::size_t>(out.held)));
        out.held = 0;
        return taken;
    }
};

// The set check of verify and join with its decoder, whose bytes go to `sink`: too large for
// the stack.
struct Checking {
    explicit Checking(ByteSink& sink) : output{sink} {}
    DecodedBytes output;
    CheckedDecoding<DecodedBytes> decoding{output};
    SetCheck check{decoding};
};

// What a join does beside the check while it reads the set.
class SetWatcher {
  public:
    SetWatcher() = default;
    SetWatcher(const SetWatcher&) = delete;
    SetWatcher& operator=(const SetWatcher&) = delete;
    virtual ~SetWatcher() = default;
    // Part `number`, `path`, is open, before any of it is read.
    virtual void opened(int number, const platform::FileIdentity& part,
                        const std::string& path) = 0;
    // Part 00's header is complete; false stops the reading as a failed output does.
    virtual bool header_read() = 0;
};

// Finds the set a PART argument names: a part file of it, whatever its number, or a
// directory that holds exactly one set. Gives the parts' common prefix (the path of part
// 00 without "00.txt"), or complains and gives false.
bool locate_set(const std::string& argument, std::string& prefix);

// What reading a set found besides the bytes.
struct SetScan {
    bool count_characters = false;              // verify's: fill part_characters
    int last_part = -1;                         // the part that holds the end mark
    std::vector<std::int64_t> part_characters;  // bytes of each part, line breaks left out
    std::int64_t part_bytes = 0;                // of all parts, as they are on disk
    std::int64_t behind_end = 0;                // characters behind the end mark
    std::int64_t behind_end_offset = 0;         // where the first of them stands
};

enum class ScanResult { ok, set_problem, sink_failed };

// Reads parts 00, 01, ... of the set into `stream` up to the end mark and, for verify, the
// rest of the last part. Complains about the first problem of the set itself; a failing
// sink is the caller's to report.
// Shows progress over the bytes of the parts on disk.
ScanResult scan_set(const std::string& prefix, JoinStream& stream, Chunk& chunk, SetScan& scan);

// The reading of verify and join: parts 00, 01, ... into `check` up to the end of the end
// mark's part, then the stray parts behind it and the checks of the whole set. A set problem
// is in the check's faults unless a file could not be read, which is complained about here.
ScanResult check_set(const std::string& prefix, SetCheck& check, Chunk& chunk,
                     SetWatcher* watcher = nullptr);
// Every fault the check found, one line each.
void complain_faults(const std::string& prefix, const SetCheck& check);
void complain_faults(const std::string& prefix, const std::vector<SetFault>& faults);

}  // namespace textparts::cli
