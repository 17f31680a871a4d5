// Windows: paths go to the C runtime unchanged, and text mode is the C runtime's own.

#include <sys/stat.h>

#include "platform/native.hpp"

namespace textparts::platform::native {

std::string path(std::string_view program_path) {
    return std::string(program_path);
}

std::FILE* open(const std::string& native_path, OpenMode mode) {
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
    return std::fopen(native_path.c_str(), flags);
}

bool is_regular(std::FILE* stream) {
    struct _stat64 info {};
    return ::_fstat64(::_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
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
