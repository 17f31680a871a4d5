// The Linux stand-in for the Windows behaviour the program expects: files are opened,
// measured and positioned here. Paths are in native_path_posix.cpp, text mode in
// text_mode_posix.cpp.

#include <sys/stat.h>

#include "platform/native.hpp"

namespace textparts::platform::native {

std::FILE* open(const std::string& native_path, OpenMode mode) {
    const bool reading = mode == OpenMode::read_binary || mode == OpenMode::read_text;
    return std::fopen(native_path.c_str(), reading ? "rb" : "wb");
}

bool is_regular(std::FILE* stream) {
    struct stat info {};
    return ::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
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
