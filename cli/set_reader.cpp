/*
 * Turns a command line argument into a set's prefix, then walks the set's parts in number order.
 * Both walks, scan_set() and check_set(), take their files from SetPartFiles, which opens a part,
 * hands over its chunks and complains about file errors itself. The callback given to its read()
 * feeds the stream or the check and leaves its verdict in local variables, which the walk examines
 * once read() returns. scan_set() complains about the first fault it meets, while check_set()
 * leaves faults in the check for complain_faults() to print afterwards.
 */
#include "cli/set_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "cli/files.hpp"
#include "cli/interruption.hpp"
#include "cli/messages.hpp"
#include "cli/part_name.hpp"
#include "cli/paths.hpp"
#include "cli/progress.hpp"
#include "parts/part_format.hpp"
#include "parts/set_faults.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

// Whether the file begins as a first part does, line breaks left out.
bool begins_with_magic(const fs::path& path) {
    InputFile file;
    FileError ignored;
    if (!file.open(from_path(path), ignored)) return false;
    const auto chunk = std::make_unique<Chunk>();
    const std::int64_t got = file.read(*chunk, ignored);
    std::string start;
    // Only the first chunk is looked at, and the loop stops once as many characters as the magic
    // has are collected. A failed read makes `got` negative, so the loop does not run and nothing
    // matches.
    for (std::int64_t i = 0; i < got && start.size() < part_format::kMagic.size(); ++i) {
        const auto c = static_cast<char>((*chunk)[static_cast<std::size_t>(i)]);
        if (c != '\r' && c != '\n') start.push_back(c);
    }
    return start == part_format::kMagic;
}

// Gathers every regular file with the first part suffix that also begins with the magic, and
// succeeds only when exactly one is left. `prefix` is not touched on the failing paths before the
// last line.
bool locate_in_directory(const std::string& directory, std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(to_path(directory), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = from_path(it->path().filename());
        if (!name.ends_with(part_format::kFirstPartSuffix) || !it->is_regular_file()) continue;
        if (begins_with_magic(it->path())) found.push_back(from_path(it->path()));
    }
    // Checked before the count, because an error ends the loop early and the list may then be
    // incomplete.
    if (error) {
        complain_about(directory, error.message());
        return false;
    }
    if (found.size() != 1) {
        // Directory order is unspecified, so sorting keeps the two names in the message the same
        // from run to run. Past the empty case at least two entries exist, which makes found[1]
        // valid.
        std::sort(found.begin(), found.end());
        complain_about(directory, found.empty() ? "holds no first part of a set (NAME00.txt)"
                                                : "holds " + std::to_string(found.size()) +
                                                      " sets; name a part of one (" +
                                                      escape_for_terminal(found[0]) + ", " +
                                                      escape_for_terminal(found[1]) +
                                                      (found.size() > 2 ? ", ...)" : ")"));
        return false;
    }
    return prefix_of_part(found[0], prefix);
}

// The next part after `number` that exists, or -1.
int next_existing(const std::string& prefix, int number) {
    // With 00, 01 and 04 on disk, asking after 2 gives 4, which tells a gap from a set that simply
    // stops.
    for (int later = number + 1; later < part_format::kMaxParts; ++later) {
        if (path_exists(part_path(prefix, later))) return later;
    }
    return -1;
}

void complain_fault(const std::string& prefix, const SetFault& fault) {
    const FaultText text =
        describe_fault(fault, [&](int number) { return part_path(prefix, number); });
    complain_about(text.file, text.reason);
}

// The parts of a set on disk, opened and read in number order, a chunk at a time, with
// progress over all of them.
class SetPartFiles {
  public:
    enum class Read { done, stopped, failed };

    // The progress total is taken from the file sizes here, before any part is opened.
    explicit SetPartFiles(const std::string& prefix)
        : prefix_(prefix), progress_(part_path(prefix, 0), bytes_on_disk(prefix)) {}

    // Opens part `number`: false when it can't be, after complaining of anything but a
    // missing file (`missing` then).
    bool open(int number, bool& missing) {
        path_ = part_path(prefix_, number);
        part_ = InputFile();
        FileError error;
        // Cleared so that an ENOENT left by an earlier call can't make this failure look like a
        // missing file.
        errno = 0;
        missing = false;
        if (!part_.open(path_, error)) {
            missing = errno == ENOENT;
            if (!missing) complain_about(error.path, error.reason);
            return false;
        }
        // `missing` stays false here, so the caller adds no second complaint about this part.
        if (!part_.is_regular()) {
            complain_about(path_, "is not a plain file");
            return false;
        }
        return true;
    }
    // Hands the open part's bytes to `take` until they run out (done) or `take` answers
    // false (stopped); failed after complaining about the read.
    template <typename Take>
    Read read(Chunk& chunk, Take take) {
        for (;;) {
            FileError error;
            const std::int64_t got = part_.read(chunk, error);
            if (got < 0) {
                complain_about(error.path, error.reason);
                return Read::failed;
            }
            if (got == 0) return Read::done;
            // Asked once per chunk, before the bytes are handed on. An interruption counts as a
            // failed read that has been complained about, so callers just give up.
            if (interrupted()) {
                complain_about(path_, "interrupted");
                return Read::failed;
            }
            progress_.advance(got);
            if (!take(Bytes(chunk.data(), static_cast<std::size_t>(got)))) return Read::stopped;
        }
    }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] platform::FileIdentity identity() const { return part_.identity(); }

  private:
    static std::int64_t bytes_on_disk(const std::string& prefix) {
        std::int64_t on_disk = 0;
        for (int number = 0; number < part_format::kMaxParts; ++number) {
            const std::int64_t size = file_size_of(part_path(prefix, number));
            // The walks can't get past a gap either, so parts behind one would only inflate the
            // total.
            if (size < 0) break;
            on_disk += size;
        }
        return on_disk;
    }

    // A reference, not a copy: the caller's string must outlive this object.
    const std::string& prefix_;
    Progress progress_;
    std::string path_;
    InputFile part_;
};

std::int64_t count_characters(Bytes bytes) {
    // Line breaks are left out, so "ab\r\ncd" counts as 4.
    return static_cast<std::int64_t>(bytes.size()) -
           std::count_if(bytes.begin(), bytes.end(),
                         [](std::uint8_t c) { return c == '\r' || c == '\n'; });
}

}  // namespace

bool locate_set(const std::string& argument, std::string& prefix) {
    std::error_code error;
    // An error from the directory test is not reported by itself; the argument then falls through
    // to the existence test below.
    if (fs::is_directory(to_path(argument), error)) return locate_in_directory(argument, prefix);
    if (!path_exists(argument)) {
        complain_about(argument, system_error_text(ENOENT));
        return false;
    }
    if (prefix_of_part(argument, prefix)) return true;
    complain_about(argument,
                   "is not a part file: its name does not end in a two-digit part number and "
                   ".txt");
    return false;
}

// Feeds each part to the stream until one holds the end mark, reads that part to its end and then
// finishes the stream. Parts with higher numbers are not looked at.
ScanResult scan_set(const std::string& prefix, JoinStream& stream, Chunk& chunk, SetScan& scan) {
    SetPartFiles files(prefix);
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        bool missing = false;
        if (!files.open(number, missing)) {
            if (missing)
                complain_fault(prefix, missing_part(number, next_existing(prefix, number)));
            return ScanResult::set_problem;
        }
        scan.part_characters.push_back(0);
        std::int64_t offset = 0;
        bool ended = false;
        std::optional<SetFault> fault;
        bool sink_failed = false;
        const auto take = [&](Bytes bytes) {
            const auto got = static_cast<std::int64_t>(bytes.size());
            scan.part_bytes += got;
            if (scan.count_characters) scan.part_characters.back() += count_characters(bytes);
            // Behind the end mark nothing goes to the stream any more; the rest of the part is
            // only counted.
            if (ended) {
                scan.behind_end += count_characters(bytes);
                offset += got;
                return true;
            }
            std::size_t taken = 0;
            switch (stream.feed(bytes, taken)) {
                case JoinOutcome::more:
                    break;
                case JoinOutcome::ended:
                    ended = true;
                    // `taken` is how far the stream got in this chunk. With a chunk of 100 bytes
                    // at offset 4096 and 60 taken, the offset behind the end is 4156 and the other
                    // 40 bytes are counted without their line breaks.
                    scan.behind_end = count_characters(bytes.subspan(taken));
                    scan.behind_end_offset = offset + static_cast<std::int64_t>(taken);
                    break;
                case JoinOutcome::bad_header:
                    fault = stream.header_fault(number);
                    return false;
                case JoinOutcome::bad_byte:
                    fault = SetFault{.kind = SetFault::Kind::bad_byte, .part = number};
                    // Here `taken` is the index of the refused byte, and adding `offset` makes it
                    // a position in the part file instead of in the chunk.
                    fault->byte = bytes[taken];
                    fault->offset = offset + static_cast<std::int64_t>(taken);
                    return false;
                case JoinOutcome::damaged_text:
                    fault = SetFault{.kind = SetFault::Kind::damaged_text, .part = number};
                    return false;
                case JoinOutcome::sink_failed:
                    sink_failed = true;
                    return false;
            }
            offset += got;
            return true;
        };
        // The order matters: a failed read has already been complained about, and a failing sink
        // must be returned before the header test below could blame the set for it.
        if (files.read(chunk, take) == SetPartFiles::Read::failed) return ScanResult::set_problem;
        if (sink_failed) return ScanResult::sink_failed;
        // An empty part never reaches the callback, and a short one can run out inside the header,
        // so this is tested after the read.
        if (!fault && !stream.header_complete())
            fault = stream.header_fault(number);
        if (fault) {
            complain_fault(prefix, *fault);
            return ScanResult::set_problem;
        }
        if (ended) {
            scan.last_part = number;
            return stream.finish() ? ScanResult::ok : ScanResult::sink_failed;
        }
    }
    // Every possible part was read without an end mark, so the fault is put on the last number.
    complain_fault(
        prefix, SetFault{.kind = SetFault::Kind::no_end_mark, .part = part_format::kMaxParts - 1});
    return ScanResult::set_problem;
}

// Feeds the parts to the check and tells the watcher, if there is one, of each opened part and
// once of the finished header.
ScanResult check_set(const std::string& prefix, SetCheck& check, Chunk& chunk,
                     SetWatcher* watcher) {
    SetPartFiles files(prefix);
    // Starts as told when there is no watcher, which keeps the callback below from using a null
    // pointer.
    bool header_told = watcher == nullptr;
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        // The check moves on before the file is opened, so a missing part is reported with the
        // check already past the previous one.
        if (number > 0) check.next_part();
        bool missing = false;
        if (!files.open(number, missing)) {
            if (missing) check.missing(number, next_existing(prefix, number));
            return ScanResult::set_problem;
        }
        if (watcher != nullptr) watcher->opened(number, files.identity(), files.path());
        // Stays at `more` for an empty part, whose callback never runs; part_done() then decides.
        SetCheck::Feed fed = SetCheck::Feed::more;
        bool watcher_failed = false;
        const auto take = [&](Bytes bytes) {
            fed = check.feed(bytes.data(), bytes.data() + bytes.size());
            // Both `more` and `ended` read on, so what follows the end mark in this part reaches
            // the check too.
            if (fed != SetCheck::Feed::more && fed != SetCheck::Feed::ended) return false;
            // The chunk that completes the header has already been fed by the time the watcher
            // hears of it.
            if (!header_told && check.header_complete()) {
                header_told = true;
                watcher_failed = !watcher->header_read();
            }
            return !watcher_failed;
        };
        if (files.read(chunk, take) == SetPartFiles::Read::failed) return ScanResult::set_problem;
        // A failing watcher is reported like a failing output, since neither is a problem of the
        // set.
        if (watcher_failed || fed == SetCheck::Feed::output_failed) return ScanResult::sink_failed;
        if (fed == SetCheck::Feed::fault || !check.part_done()) return ScanResult::set_problem;
        if (check.ended()) {
            // Goes through all higher numbers without stopping at gaps: with the end in 02 and a
            // file 05 on disk, 5 is reported as stray. This comes before finish(), and strays
            // alone do not end the walk early.
            for (int later = number + 1; later < part_format::kMaxParts; ++later) {
                if (path_exists(part_path(prefix, later))) check.stray(later);
            }
            return check.finish() ? ScanResult::ok : ScanResult::sink_failed;
        }
    }
    check.no_end_mark();
    return ScanResult::set_problem;
}

void complain_faults(const std::string& prefix, const SetCheck& check) {
    complain_faults(prefix, check.faults());
}

void complain_faults(const std::string& prefix, const std::vector<SetFault>& faults) {
    // Printed in the order the list holds them, and an empty list prints nothing.
    for (const SetFault& fault : faults) complain_fault(prefix, fault);
}

}  // namespace textparts::cli
