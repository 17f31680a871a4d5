#pragma once

// What differs between Windows and the Linux stand-in. native_windows.cpp implements these
// for Windows, and native_posix.cpp, native_path_posix.cpp and text_mode_posix.cpp for the
// rest; the build compiles exactly one side.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace textparts::platform::native {

// The path as the operating system takes it.
std::string path(std::string_view program_path);

// Reading modes open plain files only, never waiting on a pipe, and fill `identity`.
std::FILE* open(const std::string& native_path, OpenMode mode, FileIdentity& identity);
// A writing mode that opens plain files only, never waiting on a pipe, and truncates them.
std::FILE* create_plain(const std::string& native_path, OpenMode mode);
bool is_regular(std::FILE* stream);
FileIdentity identity(std::FILE* stream);
FileIdentity identity_of(const std::string& native_path);
bool names_a_device(std::string_view file_name);
bool seek_end(std::FILE* stream);
bool seek_start(std::FILE* stream);
std::int64_t tell(std::FILE* stream);

// Text-mode transfers. `ended` is set once a 0x1A has ended the text and stays set.
std::size_t read_text(std::FILE* stream, char* buffer, std::size_t count, bool& ended);
bool write_text(std::FILE* stream, const char* data, std::size_t count);

}  // namespace textparts::platform::native
