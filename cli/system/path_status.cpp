/*
 * Answers from a single status lookup that follows links, so a link counts as what it leads to.
 */
#include "cli/system/path_status.hpp"

#include <cerrno>
#include <cstring>

#include "cli/report/messages.hpp"
#include "cli/system/file_calls.hpp"

namespace textparts::cli {

bool output_directory_usable(const std::string& directory) {
    if (directory.empty()) return true;
    const system::FileStatus status = system::status_of(directory);
    if (status.error != 0) {
        complain_about(directory, status.error == ENOENT
                                      ? "no such output directory (create it first)"
                                      : std::strerror(status.error));
        return false;
    }
    if (status.kind == system::FileKind::directory) return true;
    complain_about(directory, "is not a directory, so it can't take the output");
    return false;
}

// The lookup fills in a size only for a regular file; for a directory, a device or a failed lookup
// the value a FileStatus starts with comes through.
std::int64_t file_size_of(const std::string& path) {
    return system::status_of(path).size;
}

}  // namespace textparts::cli
