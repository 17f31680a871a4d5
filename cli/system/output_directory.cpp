/*
 * Walks a path from its top component down, making what is missing and stopping at the first name
 * that can't be used or made. A name that already stands, whether found at first look or only when
 * making it, goes through the same check. Whatever fails has been complained about by the time
 * false comes back, and directories made before that stay.
 */
#include "cli/system/output_directory.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/report/messages.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/paths.hpp"

namespace textparts::cli {

namespace {

// Whether `path` stands now as a directory or a link to one; complains when not.
bool is_usable_directory(const std::string& path) {
    // This look doesn't follow a link, so a link to a directory fails here and is followed by
    // status_of below.
    if (system::status_of_name(path).kind == system::FileKind::directory) return true;
    if (!system::is_symbolic_link(path)) {
        complain_about(path, "is not a directory, so it can't take the output");
        return false;
    }
    const system::FileStatus led_to = system::status_of(path);
    if (led_to.kind == system::FileKind::directory) return true;
    complain_about(path, led_to.kind == system::FileKind::missing
                             ? "is a link that leads nowhere; no directory is made through it"
                             : "is a link to no directory, so it can't take the output");
    return false;
}

}  // namespace

bool make_output_directory(const std::string& directory, bool verbose) {
    if (directory.empty()) return true;
    std::filesystem::path reached;
    for (const std::filesystem::path& component : to_path(directory)) {
        reached /= component;
        // The root and the empty component after a trailing slash are nothing to make: "/a/b/"
        // makes at most "/a" and "/a/b".
        if (component.empty() || component == component.root_name() ||
            component == component.root_directory()) {
            continue;
        }
        const std::string path = from_path(reached);
        const system::FileStatus name = system::status_of_name(path);
        if (name.kind != system::FileKind::missing || name.error != ENOENT) {
            if (name.error != 0 && name.error != ENOENT) {
                complain_about(path, system_error_text(name.error));
                return false;
            }
            if (!is_usable_directory(path)) return false;
            continue;
        }
        // mkdir makes nothing where a link stands, even one that leads nowhere.
        std::error_code error;
        // False without an error means that a directory stood there after all, as when another
        // process made it since the look above.
        if (!std::filesystem::create_directory(reached, error)) {
            if (error) {
                complain_about(path, error.message());
                return false;
            }
            if (!is_usable_directory(path)) return false;
            continue;
        }
        if (verbose) tell("made the directory " + path);
    }
    return true;
}

}  // namespace textparts::cli
