#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "cli/system/file_calls.hpp"
#include "cli/system/wide_text_windows.hpp"

namespace textparts::cli::system {

namespace {

// The CRT's own calls, by UTF-16 paths; descriptors stay out of child processes.
constexpr int kNoInherit = _O_BINARY | _O_NOINHERIT;

// Most bytes one _read or _write takes.
constexpr std::size_t kMostPerCall = std::numeric_limits<int>::max();

FileStatus status_from(int result, const struct _stat64& info) {
    FileStatus status;
    if (result != 0) {
        status.error = errno;
        return status;
    }
    if ((info.st_mode & _S_IFMT) == _S_IFREG) {
        status.kind = FileKind::regular;
        status.size = info.st_size;
        status.modified = info.st_mtime;
    } else {
        status.kind = (info.st_mode & _S_IFMT) == _S_IFDIR ? FileKind::directory : FileKind::other;
    }
    return status;
}

// Errors of the Windows calls the CRT does not wrap, as errno values.
void set_errno_from_last_error() {
    switch (GetLastError()) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
            break;
    }
}

platform::FileIdentity identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) {
        return {};
    }
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow, true};
}

}  // namespace

FileStatus status_of(const std::string& path) {
    struct _stat64 info {};
    const int result = _wstat64(to_wide(path).c_str(), &info);
    return status_from(result, info);
}

FileStatus status_of(int fd) {
    struct _stat64 info {};
    const int result = _fstat64(fd, &info);
    return status_from(result, info);
}

bool path_exists(const std::string& path) {
    return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileStatus status_of_name(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        set_errno_from_last_error();
        return {.error = errno};
    }
    // A symbolic link or a junction is a reparse point, whatever it leads to.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {.kind = FileKind::other};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {.kind = FileKind::directory};
    FileStatus status = status_of(path);
    return status.kind == FileKind::regular ? status : FileStatus{.kind = FileKind::other};
}

bool is_symbolic_link(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

platform::FileIdentity identity_of(int fd) {
    // The C runtime gives the handle as an integer.
    return identity_of_handle(reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
        _get_osfhandle(fd)));
}

platform::FileIdentity identity_of(const std::string& path) {
    // No access asked for, so this opens whatever the name leads to, directories included.
    const HANDLE handle = CreateFileW(to_wide(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const platform::FileIdentity identity = identity_of_handle(handle);
    if (handle != INVALID_HANDLE_VALUE) (void)CloseHandle(handle);
    return identity;
}

int open_for_reading(const std::string& path) {
    // Windows won't open a directory as a file; say so as POSIX does.
    if (status_of(path).kind == FileKind::directory) {
        errno = EISDIR;
        return -1;
    }
    return _wopen(to_wide(path).c_str(), _O_RDONLY | kNoInherit);
}

// No FIFO is a file in a directory on Windows; a named pipe stays "not a plain file".
bool is_pipe(int /*fd*/) {
    return false;
}

bool pipe_has_writer(int /*fd*/) {
    return true;
}

int open_again_for_reading(int fd) {
    // The C runtime gives the handle as an integer.
    const auto handle = reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
        _get_osfhandle(fd));
    // A handle of its own on the same file, however it is named by now; the spool is shared
    // for deletion, which every handle on it must allow.
    HANDLE again =
        ReOpenFile(handle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return -1;
    }
    const int again_fd = _open_osfhandle(reinterpret_cast<intptr_t>(again), _O_RDONLY);
    if (again_fd < 0) CloseHandle(again);
    return again_fd;
}

int create_file(const std::string& path, bool replace) {
    return _wopen(to_wide(path).c_str(),
                  _O_WRONLY | _O_CREAT | kNoInherit | (replace ? _O_TRUNC : _O_EXCL),
                  _S_IREAD | _S_IWRITE);
}

int open_for_writing(const std::string& path) {
    return _wopen(to_wide(path).c_str(), _O_WRONLY | kNoInherit);
}

namespace {

// A new file of a made-up name; `extra` adds flags such as deletion on close.
int create_named(const std::string& directory, const char* stem, std::string& path, int extra) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        (void)std::snprintf(suffix, sizeof suffix, "%08lx%02x",
                            static_cast<unsigned long>(GetTickCount() ^ GetCurrentProcessId()),
                            attempt);
        path = directory + "\\" + stem + suffix;
        const int fd =
            _wopen(to_wide(path).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | kNoInherit | extra,
                   _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

int create_temporary(const std::string& directory, const char* stem, std::string& path) {
    return create_named(directory, stem, path, 0);
}

int create_unnamed_temporary(std::string& path) {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) {
        path = "the temporary directory";
        errno = ENOENT;
        return -1;
    }
    std::string utf8 = to_utf8({directory, length});
    if (!utf8.empty() && (utf8.back() == '\\' || utf8.back() == '/')) utf8.pop_back();
    // Windows removes it when the last descriptor closes, whatever ends the process.
    return create_named(utf8, "tparts-input-", path, _O_TEMPORARY | _O_SHORT_LIVED);
}

bool create_private_directory(std::string& path) {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) {
        path = "the temporary directory";
        errno = ENOENT;
        return false;
    }
    std::string parent = to_utf8({directory, length});
    if (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    // The user's own temporary directory: what is made in it is the user's alone.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        (void)std::snprintf(suffix, sizeof suffix, "%08lx%02x",
                            static_cast<unsigned long>(GetTickCount() ^ GetCurrentProcessId()),
                            attempt);
        path = parent + "\\tparts-" + suffix;
        if (_wmkdir(to_wide(path).c_str()) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool finish_temporary(int /*fd*/) {
    return true;  // a new file's permissions come from its directory on Windows
}

bool place_file(const std::string& temporary, const std::string& target, bool replace) {
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(to_wide(temporary).c_str(), to_wide(target).c_str(), flags) != 0) return true;
    set_errno_from_last_error();
    return false;
}

bool remove_file(const std::string& path) {
    return _wunlink(to_wide(path).c_str()) == 0;
}

int create_result(const std::string& directory, const char* stem, std::string& path) {
    return create_temporary(directory, stem, path);
}

bool place_result(int fd, const std::string& path, const std::string& target, bool replace,
                  const char* /*stem*/) {
    // Windows has no unnamed files: the result is always named, and moved into place closed.
    return close_file(fd) && place_file(path, target, replace);
}

std::int64_t read_some(int fd, std::uint8_t* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

std::int64_t write_some(int fd, const std::uint8_t* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < kMostPerCall ? size : kMostPerCall));
}

bool seek_to_start(int fd) {
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}

bool close_file(int fd) {
    return _close(fd) == 0;
}

void use_binary_standard_streams() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

int duplicate_standard_input() {
    (void)_setmode(_fileno(stdin), _O_BINARY);
    return _dup(_fileno(stdin));
}

int standard_output() {
    return _fileno(stdout);
}

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool standard_input_is_terminal() {
    return _isatty(_fileno(stdin)) != 0;
}

int processors_to_run_on() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 1;
    return std::max(1, std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace textparts::cli::system
