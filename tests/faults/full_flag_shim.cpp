// Loaded into textparts with LD_PRELOAD: its write of the flag file goes to /dev/full, the
// device on which every write fails for want of space. Reading the mode digit still sees the
// real file.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

using Fopen = std::FILE* (*)(const char*, const char*);

const char* redirected(const char* path, const char* mode) {
    const bool flag_file =
        std::strcmp(path, "_123flag_") == 0 || std::strcmp(path, "./_123flag_") == 0;
    return flag_file && mode[0] == 'w' ? "/dev/full" : path;
}

std::FILE* open_through(const char* name, const char* path, const char* mode) {
    const auto real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, name));
    return real(redirected(path, mode), mode);
}

}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    return open_through("fopen", path, mode);
}

extern "C" std::FILE* fopen64(const char* path, const char* mode) {
    return open_through("fopen64", path, mode);
}
