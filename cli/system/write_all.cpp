#include "cli/system/write_all.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

bool write_all(int fd, Bytes bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A signal that comes while a write waits, after some bytes went, ends it with their
        // count rather than EINTR: the next write would wait again, maybe for good.
        if (interrupted()) {
            errno = EINTR;
            return false;
        }
        const std::int64_t written = system::write_some(fd, next, left);
        if (written < 0) {
            if (errno == EINTR && !interrupted()) continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace textparts::cli
