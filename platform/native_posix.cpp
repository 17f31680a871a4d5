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

// Opening a FIFO for reading would wait for a writer, so the file is opened without
// waiting, refused unless it is a plain file, and only then read as usual.
std::FILE* open_for_reading(const std::string& native_path, FileIdentity& identity) {
    const int fd = ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    const int flags = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    std::FILE* stream =
        flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "rb");
    if (stream == nullptr) {
        (void)::close(fd);
        return nullptr;
    }
    identity = identity_from(info);
    return stream;
}

}  // namespace

std::FILE* open(const std::string& native_path, OpenMode mode, FileIdentity& identity) {
    const bool reading = mode == OpenMode::read_binary || mode == OpenMode::read_text;
    return reading ? open_for_reading(native_path, identity)
                   : std::fopen(native_path.c_str(), "wb");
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
