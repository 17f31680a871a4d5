// The Linux stand-in for the Windows behaviour the program expects: files are opened,
// measured and positioned here. Paths are in native_path_posix.cpp, text mode in
// text_mode_posix.cpp.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native.hpp"

namespace textparts::platform::native {

namespace {

FileIdentity identity_from(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

// Opening a FIFO would wait for the other end, so the file is opened without waiting,
// refused unless it is a plain file, and only then used as usual. The descriptor, or -1.
int open_plain(const std::string& native_path, int flags, struct stat& info) {
    const int fd = ::open(native_path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    const int status = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        (void)::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* stream_of(int fd, const char* mode) {
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, mode);
    if (stream == nullptr && fd >= 0) (void)::close(fd);
    return stream;
}

std::FILE* open_for_reading(const std::string& native_path, FileIdentity& identity) {
    struct stat info {};
    std::FILE* stream = stream_of(open_plain(native_path, O_RDONLY, info), "rb");
    if (stream != nullptr) identity = identity_from(info);
    return stream;
}

}  // namespace

std::FILE* open(const std::string& native_path, OpenMode mode, FileIdentity& identity) {
    const bool reading = mode == OpenMode::read_binary || mode == OpenMode::read_text;
    return reading ? open_for_reading(native_path, identity)
                   : std::fopen(native_path.c_str(), "wb");
}

std::FILE* create_plain(const std::string& native_path, OpenMode /*mode*/) {
    struct stat info {};
    int fd = open_plain(native_path, O_WRONLY | O_CREAT, info);
    // Truncated only once it is known to be a plain file.
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        (void)::close(fd);
        fd = -1;
    }
    // Text mode is done in File::write on this side.
    return stream_of(fd, "wb");
}

bool is_regular(std::FILE* stream) {
    struct stat info {};
    return ::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

FileIdentity identity(std::FILE* stream) {
    struct stat info {};
    return ::fstat(::fileno(stream), &info) == 0 ? identity_from(info) : FileIdentity{};
}

FileIdentity identity_of(const std::string& native_path) {
    struct stat info {};
    return ::stat(native_path.c_str(), &info) == 0 ? identity_from(info) : FileIdentity{};
}

// Device names are a Windows matter; here every name is a file.
bool names_a_device(std::string_view /*file_name*/) {
    return false;
}

bool seek_end(std::FILE* stream) {
    return ::fseeko(stream, 0, SEEK_END) == 0;
}
bool seek_start(std::FILE* stream) {
    return ::fseeko(stream, 0, SEEK_SET) == 0;
}
std::int64_t tell(std::FILE* stream) {
    return static_cast<std::int64_t>(::ftello(stream));
}

}  // namespace textparts::platform::native
