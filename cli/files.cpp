#include "cli/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/interruption.hpp"
#include "cli/messages.hpp"

namespace textparts::cli {

namespace {

FileError error_of(const std::string& path, int error_number) {
    return {path, system_error_text(error_number)};
}

// Writes all of `bytes`; false with errno set.
bool write_all(int fd, Bytes bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR && !interrupted()) continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool path_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool output_directory_usable(const std::string& directory) {
    if (directory.empty()) return true;
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        complain_about(directory, errno == ENOENT ? "no such output directory (create it first)"
                                                  : std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) return true;
    complain_about(directory, "is not a directory, so it can't take the output");
    return false;
}

std::int64_t file_size_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::string part_path(const std::string& prefix, int number) {
    std::array<char, 8> suffix{};
    (void)std::snprintf(suffix.data(), suffix.size(), "%02d.txt", number);
    return prefix + suffix.data();
}

// ---- input ------------------------------------------------------------------------------

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool InputFile::open(const std::string& path, FileError& error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = error_of(path, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        error = error_of(path, EISDIR);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void InputFile::adopt(int fd, const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    path_ = path;
}

std::int64_t InputFile::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool InputFile::is_regular() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

std::int64_t InputFile::read(Chunk& chunk, FileError& error) {
    std::size_t filled = 0;
    while (filled < chunk.size()) {
        const ssize_t got = ::read(fd_, chunk.data() + filled, chunk.size() - filled);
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
    if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
    error = error_of(path_, errno);
    return false;
}

// ---- spool ------------------------------------------------------------------------------

Spool::~Spool() {
    if (fd_ >= 0) ::close(fd_);
}

bool Spool::open(FileError& error) {
    const char* directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
        "/tparts-input-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = error_of(pattern, errno);
        return false;
    }
    // Unnamed from the start: nothing stays behind, whatever ends the process.
    (void)::unlink(pattern.c_str());
    return true;
}

bool Spool::write(Bytes bytes, FileError& error) {
    if (write_all(fd_, bytes)) return true;
    error = error_of("a temporary copy of standard input", errno);
    return false;
}

bool Spool::read_back(InputFile& input, FileError& error) {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error = error_of("a temporary copy of standard input", errno);
        return false;
    }
    input.adopt(std::exchange(fd_, -1), "standard input");
    return true;
}

// ---- parts ------------------------------------------------------------------------------

PartFiles::~PartFiles() {
    if (fd_ >= 0) ::close(fd_);
}

bool PartFiles::open_part(int number) {
    const std::string path = part_path(prefix_, number);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force_ ? O_TRUNC : O_EXCL);
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        error_ = error_of(path, errno);
        return false;
    }
    opened_.push_back(path);
    return true;
}

bool PartFiles::write(Bytes bytes) {
    if (write_all(fd_, bytes)) return true;
    error_ = error_of(opened_.back(), errno);
    return false;
}

bool PartFiles::close_current() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) == 0) return true;
    error_ = error_of(opened_.back(), errno);
    return false;
}

bool PartFiles::next_part() {
    return close_current() && open_part(static_cast<int>(opened_.size()));
}

bool PartFiles::close() {
    return fd_ < 0 || close_current();
}

bool PartFiles::write_file_beside(const std::string& path, Bytes bytes) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force_ ? O_TRUNC : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        error_ = error_of(path, errno);
        return false;
    }
    opened_.push_back(path);
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        error_ = error_of(path, written ? errno : write_error);
        return false;
    }
    return true;
}

void PartFiles::remove_all() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    for (const std::string& path : opened_) (void)::unlink(path.c_str());
    opened_.clear();
}

// ---- output -----------------------------------------------------------------------------

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::use_standard_output() {
    fd_ = STDOUT_FILENO;
    owned_fd_ = false;
    direct_ = true;
    target_ = "standard output";
}

bool OutputFile::open(const std::string& target, bool force) {
    target_ = target;
    force_ = force;
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A FIFO or a device takes the bytes as they come; there is nothing to rename.
        if (S_ISDIR(info.st_mode)) {
            error_ = error_of(target, EISDIR);
            return false;
        }
        fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = error_of(target, errno);
            return false;
        }
        direct_ = true;
        return true;
    }
    if ((exists || path_exists(target)) && !force) {
        error_ = {target, "exists already (use --force to replace it)"};
        return false;
    }
    std::string pattern = directory_of(target) + "/.tparts-join-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = error_of(pattern, errno);
        return false;
    }
    temporary_ = pattern;
    return true;
}

bool OutputFile::write(Bytes bytes) {
    if (write_all(fd_, bytes)) return true;
    error_ = error_of(target_, errno);
    return false;
}

bool OutputFile::commit() {
    if (!owned_fd_) return true;
    const int fd = std::exchange(fd_, -1);
    if (!temporary_.empty() && ::fchmod(
                                   fd, 0666 & ~[] {
                                       const mode_t mask = ::umask(0);
                                       ::umask(mask);
                                       return mask;
                                   }()) != 0) {
        error_ = error_of(target_, errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error_ = error_of(target_, errno);
        return false;
    }
    if (direct_) return true;
    // Without --force, link() refuses a target that appeared meanwhile; rename() replaces.
    const int placed = force_ ? ::rename(temporary_.c_str(), target_.c_str())
                              : ::link(temporary_.c_str(), target_.c_str());
    if (placed != 0) {
        error_ = errno == EEXIST ? FileError{target_, "exists already (use --force to replace it)"}
                                 : error_of(target_, errno);
        return false;
    }
    if (!force_) (void)::unlink(temporary_.c_str());
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && owned_fd_) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) (void)::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace textparts::cli
