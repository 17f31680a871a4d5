// Windows: paths go to the C runtime unchanged, and text mode is the C runtime's own.

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "common/device_names.hpp"
#include "platform/native.hpp"

namespace textparts::platform::native {

namespace {

FileIdentity identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) {
        return {};
    }
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

}  // namespace

std::string path(std::string_view program_path) {
    return std::string(program_path);
}

std::FILE* open(const std::string& native_path, OpenMode mode, FileIdentity& identity) {
    const char* flags = "rb";
    switch (mode) {
        case OpenMode::read_binary:
            flags = "rb";
            break;
        case OpenMode::read_text:
            flags = "rt";
            break;
        case OpenMode::write_binary:
            flags = "wb";
            break;
        case OpenMode::write_text:
            flags = "wt";
            break;
    }
    std::FILE* stream = std::fopen(native_path.c_str(), flags);
    const bool reading = mode == OpenMode::read_binary || mode == OpenMode::read_text;
    if (stream == nullptr || !reading) return stream;
    if (!is_regular(stream)) {
        (void)std::fclose(stream);
        return nullptr;
    }
    identity = native::identity(stream);
    return stream;
}

bool is_regular(std::FILE* stream) {
    struct _stat64 info {};
    return ::_fstat64(::_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

FileIdentity identity(std::FILE* stream) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime hands the handle out as a number
    return identity_of_handle(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
}

FileIdentity identity_of(const std::string& native_path) {
    // No access asked for, so this opens whatever the name leads to, directories included.
    const HANDLE handle =
        CreateFileA(native_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileIdentity identity = identity_of_handle(handle);
    if (handle != INVALID_HANDLE_VALUE) (void)CloseHandle(handle);
    return identity;
}

bool names_a_device(std::string_view file_name) {
    return is_windows_device_name(file_name);
}

bool seek_end(std::FILE* stream) {
    return ::_fseeki64(stream, 0, SEEK_END) == 0;
}
bool seek_start(std::FILE* stream) {
    return ::_fseeki64(stream, 0, SEEK_SET) == 0;
}
std::int64_t tell(std::FILE* stream) {
    return ::_ftelli64(stream);
}

std::size_t read_text(std::FILE* stream, char* buffer, std::size_t count, bool& /*ended*/) {
    // The runtime itself drops the CR of CR LF and ends the text at 0x1A.
    return std::fread(buffer, 1, count, stream);
}

bool write_text(std::FILE* stream, const char* data, std::size_t count) {
    return std::fwrite(data, 1, count, stream) == count;
}

}  // namespace textparts::platform::native
