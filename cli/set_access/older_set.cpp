#include "cli/set_access/older_set.hpp"

#include <cerrno>
#include <memory>
#include <optional>

#include "cli/report/messages.hpp"
#include "cli/report/progress.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/file_error.hpp"
#include "parts/part_format.hpp"

namespace textparts::cli {

namespace {

bool is_plain_file(const std::string& path) {
    return system::status_of_name(path).kind == system::FileKind::regular;
}

bool is_missing(const std::string& path) {
    const system::FileStatus status = system::status_of_name(path);
    return status.kind == system::FileKind::missing && status.error == ENOENT;
}

// Decoded bytes refused: a reading that needs part 00's header alone stops at the first.
class RefusingSink : public ByteSink {
  public:
    bool write(Bytes /*bytes*/) override { return false; }
};

// Whether the older set's part 00 names `set_name`, and with `to_end` the number of the
// part that holds its end mark (-1 when that can't be read).
struct OlderSet {
    bool same_name = false;
    int last_part = -1;
};

OlderSet read_older_set(const std::string& prefix, const NameText& set_name, bool to_end) {
    // Every part up to the first gap a plain file by its own name, so that the reading opens
    // no link, FIFO or device.
    int present = 0;
    while (present < part_format::kMaxParts && !is_missing(part_path(prefix, present))) {
        if (!is_plain_file(part_path(prefix, present))) return {};
        ++present;
    }
    if (present == 0) return {};
    // A set that can't be read is no answer to report: then nothing more is removed.
    const ComplaintsUnsaid unsaid;
    const ProgressMode shown = progress_mode();
    set_progress_mode(ProgressMode::quiet);
    DiscardingSink discarded;
    RefusingSink refused;
    JoinStream stream(to_end ? static_cast<ByteSink&>(discarded) : refused);
    const auto chunk = std::make_unique<Chunk>();
    SetScan scan;
    const ScanResult read = scan_set(prefix, stream, *chunk, scan);
    set_progress_mode(shown);
    OlderSet older;
    older.same_name = read != ScanResult::set_problem && stream.header_complete() &&
                      stream.set_name().view() == set_name.view();
    if (older.same_name && read == ScanResult::ok) older.last_part = scan.last_part;
    return older;
}

bool is_checksum_file(const std::string& path) {
    std::optional<ChecksumLine> line;
    FileError ignored;
    return read_checksum_file(path, line, ignored) && line.has_value();
}

}  // namespace

std::vector<std::string> older_set_leftovers(const std::string& prefix, const NameText& set_name,
                                             int first_beyond, bool checksum_written,
                                             const platform::FileIdentity& input) {
    const std::string checksum = checksum_path(prefix);
    const bool part_beyond =
        first_beyond < part_format::kMaxParts && !is_missing(part_path(prefix, first_beyond));
    const bool old_checksum = !checksum_written && is_plain_file(checksum);
    if (!part_beyond && !old_checksum) return {};
    // The whole older set is read only when it may reach past the new one.
    const OlderSet older = read_older_set(prefix, set_name, part_beyond);
    if (!older.same_name) return {};
    const auto removable = [&](const std::string& path) {
        return is_plain_file(path) && !platform::same_file(system::identity_of(path), input);
    };
    std::vector<std::string> leftovers;
    for (int number = first_beyond; number <= older.last_part; ++number) {
        if (removable(part_path(prefix, number))) leftovers.push_back(part_path(prefix, number));
    }
    if (old_checksum && removable(checksum) && is_checksum_file(checksum)) {
        leftovers.push_back(checksum);
    }
    return leftovers;
}

}  // namespace textparts::cli
