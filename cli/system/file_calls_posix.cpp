#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "cli/system/file_calls.hpp"

namespace textparts::cli::system {

namespace {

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

// Opening a FIFO for reading would wait for a writer, so the open does not wait; the
// descriptor then reads as any other, and each caller decides by the file's type.
int open_without_waiting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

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

FileStatus status_of_name(const std::string& path) {
    struct stat info {};
    const int result = ::lstat(path.c_str(), &info);
    return status_from(result, info);
}

bool is_symbolic_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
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
    return open_without_waiting(path);
}

bool is_pipe(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

bool pipe_has_writer(int fd) {
    // tee() copies what a pipe holds without taking it. With nothing held it answers 0 when
    // no writer is left, and fails (EAGAIN) while one is there; any other failure can't
    // tell, and the pipe is read as it comes.
    std::array<int, 2> probe{};
    if (::pipe2(probe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return true;
    const ssize_t copied = ::tee(fd, probe[1], 1, SPLICE_F_NONBLOCK);
    (void)::close(probe[0]);
    (void)::close(probe[1]);
    return copied != 0;
}

int open_again_for_reading(int fd) {
    // Through the process's own view of its descriptors: the same file even when its name
    // has gone or leads elsewhere by now.
    return open_without_waiting("/proc/self/fd/" + std::to_string(fd));
}

int create_file(const std::string& path, bool replace) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL),
                  0666);
}

int open_for_writing(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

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

bool create_private_directory(std::string& path) {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    path += "/tparts-XXXXXX";
    return ::mkdtemp(path.data()) != nullptr;  // mode 0700
}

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

namespace {

// The directory part of `path`: "." for a bare name.
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the file open on `fd`, which no name leads to, the name `name`; EEXIST when that is
// taken. Through the process's own view of its descriptors, which any user may link from;
// AT_EMPTY_PATH would need a privilege.
bool link_unnamed(int fd, const std::string& name) {
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
#ifdef AT_EMPTY_PATH
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
#endif
    return false;
}

// Links the file open on `fd` under a name in `directory` that nothing has: `stem` and six
// made-up letters, left in `name`.
bool link_under_new_name(int fd, const std::string& directory, const char* stem,
                         std::string& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = directory + "/" + stem;
        for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(random)]);
        if (link_unnamed(fd, name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Closes `fd`, and removes `name` when that fails: a write may not have reached the file.
bool close_or_remove(int fd, const std::string& name) {
    if (::close(fd) == 0) return true;
    const int error = errno;
    (void)::unlink(name.c_str());
    errno = error;
    return false;
}

}  // namespace

int create_result(const std::string& directory, const char* stem, std::string& path) {
    path.clear();
#ifdef O_TMPFILE
    // Linked into place through /proc later, so only where that is there. The mode is the
    // user's mask on 0666 already, as for any new file.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
    }
    // Not every file system (nor every kernel) has unnamed files: a named one then.
#endif
    return create_temporary(directory, stem, path);
}

bool place_result(int fd, const std::string& path, const std::string& target, bool replace,
                  const char* stem) {
    if (!path.empty()) {
        if (!finish_temporary(fd)) {
            const int error = errno;
            (void)::close(fd);
            errno = error;
            return false;
        }
        return close_file(fd) && place_file(path, target, replace);
    }
    if (!replace) {
        // linkat() refuses a target that exists, and the target is whole as it appears.
        if (!link_unnamed(fd, target)) {
            const int error = errno;
            (void)::close(fd);
            errno = error;
            return false;
        }
        return close_or_remove(fd, target);
    }
    // A link can't replace a name: the result gets one of its own beside the target first,
    // which rename() then puts over the target at once.
    std::string name;
    if (!link_under_new_name(fd, directory_of(target), stem, name)) {
        const int error = errno;
        (void)::close(fd);
        errno = error;
        return false;
    }
    if (!close_or_remove(fd, name)) return false;
    if (::rename(name.c_str(), target.c_str()) == 0) return true;
    const int error = errno;
    (void)::unlink(name.c_str());
    errno = error;
    return false;
}

std::int64_t read_some(int fd, std::uint8_t* data, std::size_t size) {
    return ::read(fd, data, size);
}

std::int64_t write_some(int fd, const std::uint8_t* data, std::size_t size) {
    return ::write(fd, data, size);
}

bool seek_to_start(int fd) {
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool close_file(int fd) {
    return ::close(fd) == 0;
}

void use_binary_standard_streams() {}  // POSIX never translates

int duplicate_standard_input() {
    return ::dup(STDIN_FILENO);
}

int standard_output() {
    return STDOUT_FILENO;
}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool standard_input_is_terminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

int processors_to_run_on() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace textparts::cli::system
