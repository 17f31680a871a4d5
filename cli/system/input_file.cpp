/*
 * Owns one descriptor, -1 meaning none, and keeps its path so that failures can name it. open() or
 * adopt() supplies the descriptor, read() moves its position forward and rewind() sets it back.
 * open_again() gives a second InputFile a position of its own. The queries on type, size and
 * identity check for -1 first; read(), rewind() and open_again() don't, so they need an open file.
 */
#include "cli/system/input_file.hpp"

#include <cerrno>
#include <utility>

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

InputFile::~InputFile() {
    if (fd_ >= 0) (void)system::close_file(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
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
        error = file_error(path, errno);
        return false;
    }
    // POSIX opens a directory for reading without complaint, so the type is checked here; no call
    // has failed, hence the explicit EISDIR.
    if (system::status_of(fd_).kind == system::FileKind::directory) {
        error = file_error(path, EISDIR);
        (void)system::close_file(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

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

std::int64_t InputFile::read(Chunk& chunk, FileError& error) {
    std::size_t filled = 0;
    // A pipe may give less than asked: after 100 and then 50 bytes, `filled` is 150, and the 0
    // that follows ends the loop.
    while (filled < chunk.size()) {
        const std::int64_t got =
            system::read_some(fd_, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            // A signal came before any byte did: try again, unless interrupted() says to stop.
            if (errno == EINTR && !interrupted()) continue;
            error = file_error(path_, errno);
            return -1;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(filled);
}

bool InputFile::rewind(FileError& error) {
    if (system::seek_to_start(fd_)) return true;
    error = file_error(path_, errno);
    return false;
}

bool InputFile::open_again(InputFile& again, FileError& error) const {
    const int fd = system::open_again_for_reading(fd_);
    if (fd < 0) {
        error = file_error(path_, errno);
        return false;
    }
    again.adopt(fd, path_);
    return true;
}

}  // namespace textparts::cli
