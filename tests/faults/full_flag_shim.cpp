// Loaded into textparts with LD_PRELOAD: its write of the flag file goes to /dev/full, the
// device on which every write fails for want of space. The flag file is opened and found a
// plain file as usual; only the stream made for writing it is put onto the device. Reading
// the mode digit still sees the real file.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

using Fdopen = std::FILE* (*)(int, const char*);

bool is_the_flag_file(int fd) {
    struct stat open_file {};
    struct stat flag_file {};
    return ::fstat(fd, &open_file) == 0 && ::stat("_123flag_", &flag_file) == 0 &&
           open_file.st_dev == flag_file.st_dev && open_file.st_ino == flag_file.st_ino;
}

}  // namespace

extern "C" std::FILE* fdopen(int fd, const char* mode) {
    if (mode[0] == 'w' && is_the_flag_file(fd)) {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full >= 0) {
            (void)::dup2(full, fd);
            (void)::close(full);
        }
    }
    const auto real = reinterpret_cast<Fdopen>(dlsym(RTLD_NEXT, "fdopen"));
    return real(fd, mode);
}
