#pragma once

#include <string>

namespace textparts::cli {

// A failure and the path it concerns, for the message.
struct FileError {
    std::string path;
    std::string reason;
};

// The failure the system's error number `error_number` describes.
FileError file_error(const std::string& path, int error_number);

FileError exists_already(const std::string& path);

}  // namespace textparts::cli
