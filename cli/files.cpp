/*
 * Does the file work of splitting and joining on raw descriptors, where -1 means none is held.
 * Input is read in chunks, or copied into a spool first and handed back as an input. Output mostly
 * goes to temporary files beside the targets and takes its final names only in commit(), so a
 * destructor that runs before that clears away what was begun. Failures are returned as false or
 * -1, with a path and a reason taken from errno right after the failing call.
 */
#include "cli/files.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/interruption.hpp"
#include "cli/messages.hpp"
#include "cli/paths.hpp"
#include "cli/system_files.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

// Takes the number as an argument, so a caller can pass a constant such as EISDIR or an errno
// saved before a cleanup call.
FileError error_of(const std::string& path, int error_number) {
    return {path, system_error_text(error_number)};
}

// Writes all of `bytes`; false with errno set.
bool write_all(int fd, Bytes bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    // A write may take fewer bytes than offered: with 10 left and 4 taken, next moves on by 4 and
    // the loop offers the remaining 6. Empty input returns true without a call.
    while (left > 0) {
        // A signal that comes while a write waits, after some bytes went, ends it with their
        // count rather than EINTR: the next write would wait again, maybe for good.
        if (interrupted()) {
            errno = EINTR;
            return false;
        }
        const std::int64_t written = system::write_some(fd, next, left);
        if (written < 0) {
            // A signal that isn't an interruption only repeats the write; nothing was taken, so
            // next and left still hold.
            if (errno == EINTR && !interrupted()) continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// "out/a.txt" gives "out", while a bare "a.txt" has an empty parent and gives ".", so the
// temporary file still gets a directory to be created in.
std::string directory_of(const std::string& path) {
    const std::filesystem::path parent = to_path(path).parent_path();
    return parent.empty() ? std::string(".") : from_path(parent);
}

constexpr const char* kSpoolName = "a temporary copy of standard input";
// The name of a join's new file where it needs one: beside the target until it is whole.
constexpr const char* kResultStem = ".tparts-join-";

FileError exists_already(const std::string& path) {
    return {path, "exists already (use --force to replace it)"};
}

}  // namespace

bool path_exists(const std::string& path) {
    return system::path_exists(path);
}

bool output_directory_usable(const std::string& directory) {
    if (directory.empty()) return true;
    const system::FileStatus status = system::status_of(directory);
    if (status.error != 0) {
        // A missing directory gets its own wording, with the remedy; other errors use the system's
        // text.
        complain_about(directory, status.error == ENOENT
                                      ? "no such output directory (create it first)"
                                      : std::strerror(status.error));
        return false;
    }
    if (status.kind == system::FileKind::directory) return true;
    complain_about(directory, "is not a directory, so it can't take the output");
    return false;
}

std::int64_t file_size_of(const std::string& path) {
    return system::status_of(path).size;
}

std::string part_path(const std::string& prefix, int number) {
    return part_file_name(prefix, number);
}

// ---- input ------------------------------------------------------------------------------

InputFile::~InputFile() {
    if (fd_ >= 0) (void)system::close_file(fd_);
}

// The source is left with -1, so only one of the two objects closes the descriptor.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and then keep the
    // closed number.
    if (this != &other) {
        if (fd_ >= 0) (void)system::close_file(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool InputFile::open(const std::string& path, FileError& error) {
    path_ = path;
    fd_ = system::open_for_reading(path);
    if (fd_ < 0) {
        error = error_of(path, errno);
        return false;
    }
    // The check is made on the open descriptor, so it concerns the very file that will be read,
    // whatever the path leads to later.
    if (system::status_of(fd_).kind == system::FileKind::directory) {
        error = error_of(path, EISDIR);
        (void)system::close_file(fd_);
        // Back to -1, so that is_open() is false and the destructor doesn't close the number a
        // second time.
        fd_ = -1;
        return false;
    }
    return true;
}

// Takes over fd, which this object closes from now on; a descriptor held before is closed first.
void InputFile::adopt(int fd, const std::string& path) {
    if (fd_ >= 0) (void)system::close_file(fd_);
    fd_ = fd;
    path_ = path;
}

std::int64_t InputFile::size() const {
    return fd_ < 0 ? -1 : system::status_of(fd_).size;
}

bool InputFile::is_regular() const {
    return fd_ >= 0 && system::status_of(fd_).kind == system::FileKind::regular;
}

bool InputFile::is_pipe() const {
    return fd_ >= 0 && system::is_pipe(fd_);
}

bool InputFile::pipe_has_writer() const {
    return fd_ >= 0 && system::pipe_has_writer(fd_);
}

platform::FileIdentity InputFile::identity() const {
    return fd_ < 0 ? platform::FileIdentity{} : system::identity_of(fd_);
}

// Keeps reading until the chunk is full or the input ends, so a short count means the end. A pipe
// that hands over 100 bytes, then 50, then ends gives 150, and the next call gives 0. An error
// after some bytes gives -1, and their count is lost.
std::int64_t InputFile::read(Chunk& chunk, FileError& error) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
        const std::int64_t got =
            system::read_some(fd_, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            if (errno == EINTR && !interrupted()) continue;
            error = error_of(path_, errno);
            return -1;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(filled);
}

bool InputFile::rewind(FileError& error) {
    if (system::seek_to_start(fd_)) return true;
    error = error_of(path_, errno);
    return false;
}

// The new descriptor goes to `again` through adopt(), which closes whatever `again` held; on
// failure `again` is left as it was.
bool InputFile::open_again(InputFile& again, FileError& error) const {
    const int fd = system::open_again_for_reading(fd_);
    if (fd < 0) {
        error = error_of(path_, errno);
        return false;
    }
    again.adopt(fd, path_);
    return true;
}

// ---- spool ------------------------------------------------------------------------------

Spool::~Spool() {
    if (fd_ >= 0) (void)system::close_file(fd_);
}

bool Spool::open(FileError& error) {
    std::string path;
    fd_ = system::create_unnamed_temporary(path);
    if (fd_ >= 0) return true;
    error = error_of(path, errno);
    return false;
}

bool Spool::write(Bytes bytes, FileError& error) {
    if (write_all(fd_, bytes)) return true;
    error = error_of(kSpoolName, errno);
    return false;
}

// The descriptor moves into the input, so the spool holds none afterwards and its destructor
// closes nothing. The input keeps its path for messages.
bool Spool::read_back(InputFile& input, FileError& error) {
    if (!system::seek_to_start(fd_)) {
        error = error_of(kSpoolName, errno);
        return false;
    }
    // Named as what it copies: standard input, or a FIFO.
    const std::string name = input.path();
    input.adopt(std::exchange(fd_, -1), name);
    return true;
}

// ---- parts ----------------------------------------------------------------------------

PartFiles::~PartFiles() {
    remove_all();
}

// Overwrites fd_, so the file before it must be closed already.
bool PartFiles::create(const std::string& target) {
    std::string temporary;
    fd_ = system::create_temporary(directory_of(target), ".tparts-split-", temporary);
    if (fd_ < 0) {
        error_ = error_of(temporary, errno);
        return false;
    }
    // Listed before the last step that can fail, so that remove_all() also finds this temporary
    // file when finish_temporary() fails.
    pending_.push_back({temporary, target});
    if (system::finish_temporary(fd_)) return true;
    error_ = error_of(temporary, errno);
    return false;
}

// parts_ serves as the next number and the count at once: the first call creates part 0 and leaves
// 1. It grows only on success, so a failed part isn't counted.
bool PartFiles::open_part() {
    if (!create(part_path(prefix_, parts_))) return false;
    ++parts_;
    return true;
}

// Errors name the target, not the hidden temporary name. The current file is the last entry of
// pending_.
bool PartFiles::write(Bytes bytes) {
    if (write_all(fd_, bytes)) return true;
    error_ = error_of(pending_.back().target, errno);
    return false;
}

bool PartFiles::close_current() {
    // Given up before the close, so a failed close isn't tried again by remove_all().
    const int fd = std::exchange(fd_, -1);
    if (system::close_file(fd)) return true;
    error_ = error_of(pending_.back().target, errno);
    return false;
}

bool PartFiles::next_part() {
    // If the close fails, no further part is opened and error() keeps the reason.
    return close_current() && open_part();
}

bool PartFiles::close() {
    // True when nothing is open, so commit() may follow an earlier close().
    return fd_ < 0 || close_current();
}

// Call close() before this, since create() takes over fd_ from the last part. The file joins the
// end of pending_ and is placed after the parts.
bool PartFiles::write_file_beside(const std::string& path, Bytes bytes) {
    if (!create(path)) {
        if (fd_ >= 0) (void)close_current();
        return false;
    }
    const bool written = write_all(fd_, bytes);
    // Saved here because closing the file may change errno before the write's failure is reported.
    const int write_error = errno;
    if (!close_current()) return false;
    if (written) return true;
    error_ = error_of(path, write_error);
    return false;
}

bool PartFiles::commit() {
    // A failed close may mean lost bytes, so it stops the commit before any file is placed.
    if (!close()) return false;
    for (std::size_t placed = 0; placed < pending_.size(); ++placed) {
        const Pending& file = pending_[placed];
        if (system::place_file(file.temporary, file.target, force_)) continue;
        error_ = errno == EEXIST
                     ? FileError{file.target, "exists already (use --force to replace it)"}
                     : error_of(file.target, errno);
        // Half a set is no result: the files placed so far are ours, and go again.
        for (std::size_t undo = 0; undo < placed; ++undo) {
            (void)system::remove_file(pending_[undo].target);
        }
        // If the third file fails, placed is 2: the first two entries leave the list, and
        // remove_all() deletes the temporary files of the third and later ones.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(placed));
        remove_all();
        return false;
    }
    pending_.clear();
    return true;
}

// Touches temporary names only, never targets. The list is emptied, so a second call, as from the
// destructor, does nothing.
void PartFiles::remove_all() {
    if (fd_ >= 0) {
        (void)system::close_file(fd_);
        fd_ = -1;
    }
    for (const Pending& file : pending_) (void)system::remove_file(file.temporary);
    pending_.clear();
}

// ---- output -----------------------------------------------------------------------------

OutputFile::~OutputFile() {
    discard();
}

// owned_fd_ is false, so neither commit() nor discard() closes standard output.
void OutputFile::use_standard_output() {
    fd_ = system::standard_output();
    owned_fd_ = false;
    direct_ = true;
    target_ = "standard output";
}

void OutputFile::keep(const platform::FileIdentity& file, std::string description) {
    // A file without a known identity couldn't be compared with the target, so it isn't listed.
    if (file.known) kept_.push_back({file, std::move(description)});
}

bool OutputFile::target_is_not_kept() {
    // Looked up by name on each call, so open() and commit() each judge what stands there at that
    // moment.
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
        error_ = error_of(target, EISDIR);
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
        // Comes before the test of force, so even --force can't replace a file the join reads, and
        // the message doesn't suggest it.
        if (!target_is_not_kept()) return false;
        if (!force) {
            error_ = exists_already(target);
            return false;
        }
    }
    const std::string directory = directory_of(target);
    fd_ = system::create_result(directory, kResultStem, temporary_);
    if (fd_ < 0) {
        // Names the directory when no temporary name was reached. The name is then cleared, so
        // discard() doesn't try to remove a file that wasn't created.
        error_ = error_of(temporary_.empty() ? directory : temporary_, errno);
        temporary_.clear();
        return false;
    }
    return true;
}

bool OutputFile::open_directly() {
    fd_ = system::open_for_writing(target_);
    if (fd_ < 0) {
        error_ = error_of(target_, errno);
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
    error_ = error_of(target_, errno);
    return false;
}

bool OutputFile::commit() {
    if (!owned_fd_) return true;
    // From here on the local fd is the only holder, so discard() can't close it a second time.
    const int fd = std::exchange(fd_, -1);
    if (direct_) {
        // For a FIFO or a device nothing is renamed; the close is the last point where a failed
        // write can show.
        if (system::close_file(fd)) return true;
        error_ = error_of(target_, errno);
        return false;
    }
    // Whatever the target has become meanwhile, no file the join read is replaced.
    if (!target_is_not_kept()) {
        (void)system::close_file(fd);
        // temporary_ keeps its name here, so discard() still removes the new file.
        return false;
    }
    // Without --force, a target that appeared meanwhile is kept.
    if (!system::place_result(fd, temporary_, target_, force_, kResultStem)) {
        error_ = errno == EEXIST ? exists_already(target_) : error_of(target_, errno);
        return false;
    }
    // With the result in place, the destructor's discard() finds nothing to remove.
    temporary_.clear();
    return true;
}

// Harmless to repeat, as both members are reset. An unnamed file has no name to remove, and
// closing it is enough.
void OutputFile::discard() {
    if (fd_ >= 0 && owned_fd_) (void)system::close_file(fd_);
    fd_ = -1;
    if (!temporary_.empty()) (void)system::remove_file(temporary_);
    temporary_.clear();
}

}  // namespace textparts::cli
