/*
 * Carries out the file calls on POSIX and Linux system calls, mostly one for one. Failures come
 * back as the system gives them, a negative descriptor or count or a false, with the reason in
 * errno, so callers must read errno before calling anything else. The status lookups instead put
 * that error into their result. A new file is made under a temporary name, given its final
 * permissions and then placed under the target's name.
 */
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "cli/system_files.hpp"

namespace textparts::cli::system {

namespace {

// Must follow its stat call directly, since errno still has to be that call's. Size and time are
// set for regular files only; the time is in nanoseconds, so 2 s and 5 ns give 2000000005.
FileStatus status_from(int result, const struct stat& info) {
    FileStatus status;
    if (result != 0) {
        status.error = errno;
        return status;
    }
    if (S_ISREG(info.st_mode)) {
        status.kind = FileKind::regular;
        status.size = static_cast<std::int64_t>(info.st_size);
        status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                          static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    } else {
        status.kind = S_ISDIR(info.st_mode) ? FileKind::directory : FileKind::other;
    }
    return status;
}

// Device and inode number together identify a file whichever name or link led to it.
platform::FileIdentity identity_from(int result, const struct stat& info) {
    if (result != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

}  // namespace

FileStatus status_of(const std::string& path) {
    struct stat info {};
    const int result = ::stat(path.c_str(), &info);
    return status_from(result, info);
}

FileStatus status_of(int fd) {
    struct stat info {};
    const int result = ::fstat(fd, &info);
    return status_from(result, info);
}

bool path_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A link is seen as itself here and, being neither a regular file nor a directory, is reported as
// other.
FileStatus status_of_name(const std::string& path) {
    struct stat info {};
    const int result = ::lstat(path.c_str(), &info);
    return status_from(result, info);
}

platform::FileIdentity identity_of(int fd) {
    struct stat info {};
    const int result = ::fstat(fd, &info);
    return identity_from(result, info);
}

platform::FileIdentity identity_of(const std::string& path) {
    struct stat info {};
    const int result = ::stat(path.c_str(), &info);
    return identity_from(result, info);
}

int open_for_reading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int open_again_for_reading(int fd) {
    // Through the process's own view of its descriptors: the same file even when its name
    // has gone or leads elsewhere by now.
    return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
}

// Without `replace`, O_EXCL makes the call fail with EEXIST when anything has the name, even a
// link that leads nowhere.
int create_file(const std::string& path, bool replace) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL),
                  0666);
}

// Neither creates nor empties: the name must exist already.
int open_for_writing(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

// mkostemp replaces the X's in `path` itself, so the caller learns the name that was made.
int create_temporary(const std::string& directory, const char* stem, std::string& path) {
    path = directory + "/" + stem + "XXXXXX";
    return ::mkostemp(path.data(), O_CLOEXEC);
}

int create_unnamed_temporary(std::string& path) {
    const char* directory = std::getenv("TMPDIR");
    const int fd = create_temporary(directory != nullptr && *directory != '\0' ? directory : "/tmp",
                                    "tparts-input-", path);
    // Unnamed from the start: nothing stays behind, whatever ends the process.
    if (fd >= 0) (void)::unlink(path.c_str());
    return fd;
}

// mkostemp makes files that only their owner can read and write; this gives the permissions an
// ordinary new file would have. The mask can be read only by setting it, hence the two calls. A
// mask of 022 gives 0644.
bool finish_temporary(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask) == 0;
}

bool place_file(const std::string& temporary, const std::string& target, bool replace) {
    if (replace) return ::rename(temporary.c_str(), target.c_str()) == 0;
    // link() refuses a target that appeared meanwhile, where rename() would replace it.
    if (::link(temporary.c_str(), target.c_str()) != 0) return false;
    (void)::unlink(temporary.c_str());
    return true;
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// May return fewer bytes than asked for, 0 at the end, or -1, with EINTR when a signal broke the
// wait; repeating is left to the caller.
std::int64_t read_some(int fd, std::uint8_t* data, std::size_t size) {
    return ::read(fd, data, size);
}

std::int64_t write_some(int fd, const std::uint8_t* data, std::size_t size) {
    return ::write(fd, data, size);
}

// Fails on a pipe or FIFO, which has no position.
bool seek_to_start(int fd) {
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool close_file(int fd) {
    return ::close(fd) == 0;
}

void use_binary_standard_streams() {}  // POSIX never translates

// The duplicate can be closed without closing standard input, but both share one read position.
int duplicate_standard_input() {
    return ::dup(STDIN_FILENO);
}

int standard_output() {
    return STDOUT_FILENO;
}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

// Counts the processors this thread is allowed on, not those of the machine: bound to 2 of 16, it
// gives 2. A failed call counts as one.
int processors_to_run_on() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace textparts::cli::system
