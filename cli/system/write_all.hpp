#pragma once

#include "sets/core_streams.hpp"

namespace textparts::cli {

// Writes all of `bytes` to `fd`, however few bytes each write takes; false with errno set,
// also (as EINTR) when an interruption came.
bool write_all(int fd, Bytes bytes);

}  // namespace textparts::cli
