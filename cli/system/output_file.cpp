#include "cli/system/output_file.hpp"

#include <cerrno>
#include <utility>

#include "cli/system/file_calls.hpp"
#include "cli/system/path_status.hpp"
#include "cli/system/paths.hpp"
#include "cli/system/write_all.hpp"

namespace textparts::cli {

namespace {

// The name of a join's new file where it needs one: beside the target until it is whole.
constexpr const char* kResultStem = ".tparts-join-";

}  // namespace

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::use_standard_output() {
    fd_ = system::standard_output();
    owned_fd_ = false;
    direct_ = true;
    target_ = "standard output";
}

void OutputFile::keep(const platform::FileIdentity& file, std::string description) {
    if (file.known) kept_.push_back({file, std::move(description)});
}

bool OutputFile::target_is_not_kept() {
    const platform::FileIdentity target = system::identity_of(target_);
    for (const Kept& kept : kept_) {
        if (!platform::same_file(target, kept.file)) continue;
        error_ = {target_, "is the same file as " + kept.description +
                               ", which the join reads; it is not replaced"};
        return false;
    }
    return true;
}

bool OutputFile::open(const std::string& target, bool force) {
    target_ = target;
    force_ = force;
    const system::FileKind kind = system::status_of(target).kind;
    if (kind == system::FileKind::directory) {
        error_ = file_error(target, EISDIR);
        return false;
    }
    // A FIFO or a device takes the bytes as they come; there is nothing to rename. So also
    // behind a link, which is otherwise neither written through nor replaced.
    if (kind == system::FileKind::other) return open_directly();
    if (system::is_symbolic_link(target)) {
        error_ = {target,
                  "is a symbolic link, which the join neither writes through nor replaces "
                  "(name the file itself, or remove the link)"};
        return false;
    }
    if (kind == system::FileKind::regular || path_exists(target)) {
        if (!target_is_not_kept()) return false;
        if (!force) {
            error_ = exists_already(target);
            return false;
        }
    }
    const std::string directory = directory_of(target);
    fd_ = system::create_result(directory, kResultStem, temporary_);
    if (fd_ < 0) {
        // The temporary name means nothing to the user when the directory is missing.
        if (errno == ENOENT) {
            error_ = {directory, "no such directory"};
        } else {
            error_ = file_error(temporary_.empty() ? directory : temporary_, errno);
        }
        temporary_.clear();
        return false;
    }
    return true;
}

bool OutputFile::open_directly() {
    fd_ = system::open_for_writing(target_);
    if (fd_ < 0) {
        error_ = file_error(target_, errno);
        return false;
    }
    // The name may lead to a plain file by now, which is never written in place.
    if (system::status_of(fd_).kind != system::FileKind::other) {
        (void)system::close_file(std::exchange(fd_, -1));
        error_ = {target_, "changed while it was opened, so it is not written"};
        return false;
    }
    direct_ = true;
    return true;
}

bool OutputFile::write(Bytes bytes) {
    if (write_all(fd_, bytes)) return true;
    error_ = file_error(target_, errno);
    return false;
}

bool OutputFile::commit() {
    if (!owned_fd_) return true;
    const int fd = std::exchange(fd_, -1);
    if (direct_) {
        if (system::close_file(fd)) return true;
        error_ = file_error(target_, errno);
        return false;
    }
    // Whatever the target has become meanwhile, no file the join read is replaced.
    if (!target_is_not_kept()) {
        (void)system::close_file(fd);
        return false;
    }
    // Without --force, a target that appeared meanwhile is kept.
    if (!system::place_result(fd, temporary_, target_, force_, kResultStem)) {
        error_ = errno == EEXIST ? exists_already(target_) : file_error(target_, errno);
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && owned_fd_) (void)system::close_file(fd_);
    fd_ = -1;
    if (!temporary_.empty()) (void)system::remove_file(temporary_);
    temporary_.clear();
}

}  // namespace textparts::cli
