#pragma once

#include <optional>
#include <string>

#include "cli/system/file_error.hpp"
#include "sets/checksum_line.hpp"

namespace textparts::cli {

// SETNAME.sha256 beside the parts, read and written by sets/checksum_line.hpp.
std::string checksum_path(const std::string& prefix);

// Nothing when the file does not exist; false with `error` set when it can't be read, is
// not one checksum line or names no file tparts would write.
bool read_checksum_file(const std::string& path, std::optional<ChecksumLine>& line,
                        FileError& error);
// The same, complaining about what is wrong.
bool find_checksum(const std::string& path, std::optional<ChecksumLine>& line);

}  // namespace textparts::cli
