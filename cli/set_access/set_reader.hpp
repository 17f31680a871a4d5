#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/report/set_fault_words.hpp"
#include "codec/checked_decoding.hpp"
#include "common/chunk.hpp"
#include "parts/set_check.hpp"
#include "platform/file.hpp"
#include "sets/core_streams.hpp"
#include "sets/set_walk.hpp"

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

// What a join does beside the check while it reads the set: besides the walk's
// header_read(), it learns of each part file as it is opened.
class SetWatcher : public WalkWatcher {
  public:
    // Part `number`, `path`, is open, before any of it is read.
    virtual void opened(int number, const platform::FileIdentity& part,
                        const std::string& path) = 0;
};

// Finds the set a PART argument names: a part file of it, whatever its number, or a
// directory that holds exactly one set. Gives the parts' common prefix (the path of part
// 00 without "00.txt"), or complains and gives false.
bool locate_set(const std::string& argument, std::string& prefix);

// A set as the command line names it: the prefix its part names begin with, and the files
// given for some of its parts under names of their own ("data03 (1).txt"). Every other part
// is the file the prefix names.
struct SetLocation {
    std::string prefix;
    std::array<std::string, part_format::kMaxParts> named{};

    [[nodiscard]] std::string part(int number) const;
};

// What a directory argument stands for.
enum class DirectorySets {
    one,  // exactly one set, as join takes it
    all,  // every set in it, in name order
};

// Groups PART arguments by set: each set once, in the order first named, a part given under
// a name of its own taken as that part. Complains of each argument that names no set and of
// two files given for one part of a set (that set is left out); false when it did.
bool locate_sets(const std::vector<std::string>& arguments, DirectorySets directories,
                 std::vector<SetLocation>& sets);

// The first parts of every set in `directory`, in name order; complains and gives false when
// it can't be read or holds none.
bool first_parts_in(const std::string& directory, std::vector<std::string>& first_parts);

// What reading a set found besides the bytes.
struct SetScan {
    int last_part = -1;           // the part that holds the end mark
    std::int64_t part_bytes = 0;  // of all parts, as they are on disk
};

enum class ScanResult { ok, set_problem, sink_failed };

// Walks parts 00, 01, ... of the set into `stream` up to the end of the end mark's part.
// Complains about the first problem of the set itself; a failing sink is the caller's to
// report. Shows progress over the bytes of the parts on disk.
ScanResult scan_set(const SetLocation& set, JoinStream& stream, Chunk& chunk, SetScan& scan);
ScanResult scan_set(const std::string& prefix, JoinStream& stream, Chunk& chunk, SetScan& scan);

// The walk of verify and join (sets/set_walk.hpp) over the part files. A set problem
// is in the check's faults unless a file could not be read, which is complained about here.
ScanResult check_set(const SetLocation& set, SetCheck& check, Chunk& chunk,
                     SetWatcher* watcher = nullptr);
// Every fault the check found, one line each.
void complain_faults(const SetLocation& set, const SetCheck& check);
void complain_faults(const SetLocation& set, const std::vector<SetFault>& faults);
// The same faults as words: the file each is about and why.
std::vector<FaultText> fault_texts(const SetLocation& set, const std::vector<SetFault>& faults);

}  // namespace textparts::cli
