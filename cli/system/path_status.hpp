#pragma once
// What a path names, as the commands ask it.

#include <cstdint>
#include <string>

#include "cli/system/file_calls.hpp"

namespace textparts::cli {

// The system layer's own: whether anything, a dangling link too, stands under the name.
using system::path_exists;

// True for an empty path (the current directory) and for a directory; otherwise says why
// not, so that no file is read before a job that can't write its result.
bool output_directory_usable(const std::string& directory);
// The size of a plain file, or -1.
std::int64_t file_size_of(const std::string& path);

}  // namespace textparts::cli
