/*
 * Names a set's checksum file and reads it through a row of checks, each of which ends the reading
 * with the path and a reason. The caller's line is filled only after the last check has passed.
 * find_checksum runs the same reading and prints that reason.
 */
#include "cli/set_access/checksum_file.hpp"

#include <memory>

#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/path_status.hpp"
#include "sets/fault_words.hpp"

namespace textparts::cli {

std::string checksum_path(const std::string& prefix) {
    return prefix + ".sha256";
}

// True with an empty `line` means that there is no such file, so a caller has to look at both
// results.
bool read_checksum_file(const std::string& path, std::optional<ChecksumLine>& line,
                        FileError& error) {
    // Emptied first, so that no early return leaves a line from an earlier call.
    line.reset();
    if (!path_exists(path)) return true;
    InputFile file;
    if (!file.open(path, error)) return false;
    // A FIFO or a device would be read as it comes, maybe for ever.
    if (!file.is_regular()) {
        error = {path, "is not a plain file"};
        return false;
    }
    // `text` below is a view into this buffer, which therefore has to live until the parsing is
    // done.
    const auto chunk = std::make_unique<Chunk>();
    const std::int64_t got = file.read(*chunk, error);
    if (got < 0) return false;
    const std::string_view text(reinterpret_cast<const char*>(chunk->data()),
                                static_cast<std::size_t>(got));
    // A checksum line is short; a file that fills a chunk is no checksum file of a set.
    if (got == kChunkSize) {
        // A file of exactly one chunk is refused too, as this single read can't tell whether more
        // follows.
        error = {path, "is too large for a checksum file"};
        return false;
    }
    ChecksumFileReading reading = parse_checksum_file(text);
    if (reading.fault != ChecksumFileFault::none) {
        error = {path, checksum_file_fault_words(reading)};
        return false;
    }
    // The name comes from the file's content, so it is checked before a caller can use it as a
    // path.
    if (const auto fault = name_fault(reading.line.file_name)) {
        error = {path,
                 "names the file " + quoted_name(reading.line.file_name) + ", which " + *fault};
        return false;
    }
    line = std::move(reading.line);
    return true;
}

bool find_checksum(const std::string& path, std::optional<ChecksumLine>& line) {
    FileError error;
    if (read_checksum_file(path, line, error)) return true;
    complain_about(error.path, error.reason);
    return false;
}

}  // namespace textparts::cli
