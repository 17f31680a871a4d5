#pragma once

#include <optional>
#include <string>

#include "cli/files.hpp"

namespace textparts::cli {

// SETNAME.sha256 beside the parts: one line in the sha256sum format naming the original
// file, so that `sha256sum -c` accepts it once the file is rebuilt under that name.
struct ChecksumLine {
    std::string hex_digest;
    std::string file_name;
};

std::string checksum_path(const std::string& prefix);
std::string format_checksum_line(const ChecksumLine& line);

// Nothing when the file does not exist; false with `error` set when it can't be read or is
// not one sha256sum line.
bool read_checksum_file(const std::string& path, std::optional<ChecksumLine>& line,
                        FileError& error);
// The same, complaining about what is wrong.
bool find_checksum(const std::string& path, std::optional<ChecksumLine>& line);

}  // namespace textparts::cli
