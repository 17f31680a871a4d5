/*
 * Writes a set's files one after another under temporary names and renames them all at the end.
 * The calls go open_first, write and next_part in turn, close, write_file_beside, then commit. One
 * descriptor, `fd_`, is open at a time, and the last entry of `pending_` is the file it writes to.
 */
#include "cli/set_access/part_files.hpp"

#include <cerrno>
#include <cstddef>
#include <utility>

#include "cli/set_access/part_path.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/paths.hpp"
#include "cli/system/write_all.hpp"

namespace textparts::cli {

PartFiles::~PartFiles() {
    remove_all();
}

bool PartFiles::create(const std::string& target) {
    std::string temporary;
    fd_ = system::create_temporary(directory_of(target), ".tparts-split-", temporary);
    if (fd_ < 0) {
        error_ = file_error(temporary, errno);
        return false;
    }
    // Listed before finish_temporary can fail, so that remove_all finds the file in that case as
    // well.
    pending_.push_back({temporary, target});
    if (system::finish_temporary(fd_)) return true;
    error_ = file_error(temporary, errno);
    return false;
}

bool PartFiles::open_part() {
    // The count of parts so far is also the next part's number: the first is 0.
    if (!create(part_path(prefix_, parts_))) return false;
    ++parts_;
    return true;
}

bool PartFiles::write(Bytes bytes) {
    if (write_all(fd_, bytes)) return true;
    error_ = file_error(pending_.back().target, errno);
    return false;
}

bool PartFiles::close_current() {
    // `fd_` is given up before the close, so a failed close is not tried again by remove_all.
    const int fd = std::exchange(fd_, -1);
    if (system::close_file(fd)) return true;
    error_ = file_error(pending_.back().target, errno);
    return false;
}

bool PartFiles::next_part() {
    return close_current() && open_part();
}

bool PartFiles::close() {
    return fd_ < 0 || close_current();
}

// create() overwrites `fd_`, so the last part must be closed before this is called.
bool PartFiles::write_file_beside(const std::string& path, Bytes bytes) {
    if (!create(path)) {
        if (fd_ >= 0) (void)close_current();
        return false;
    }
    const bool written = write_all(fd_, bytes);
    // Saved because closing the file may change errno.
    const int write_error = errno;
    if (!close_current()) return false;
    if (written) return true;
    error_ = file_error(path, write_error);
    return false;
}

bool PartFiles::commit() {
    if (!close()) return false;
    for (std::size_t placed = 0; placed < pending_.size(); ++placed) {
        const Pending& file = pending_[placed];
        if (system::place_file(file.temporary, file.target, force_)) continue;
        error_ = errno == EEXIST ? exists_already(file.target) : file_error(file.target, errno);
        // Half a set is no result: the files placed so far are ours, and go again.
        for (std::size_t undo = 0; undo < placed; ++undo) {
            (void)system::remove_file(pending_[undo].target);
        }
        // The placed entries leave the list, so remove_all sees only files still under temporary
        // names. If the third of five fails, two targets are removed here and three temporaries
        // there.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(placed));
        remove_all();
        return false;
    }
    // Leaves the destructor nothing to remove.
    pending_.clear();
    return true;
}

void PartFiles::remove_all() {
    if (fd_ >= 0) {
        (void)system::close_file(fd_);
        fd_ = -1;
    }
    for (const Pending& file : pending_) (void)system::remove_file(file.temporary);
    pending_.clear();
}

}  // namespace textparts::cli
