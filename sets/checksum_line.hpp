#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textparts {

// NAME.sha256 beside a set's parts: one line in the format of sha256sum naming the
// original file, so that `sha256sum -c` accepts it once the file is rebuilt under that
// name.
struct ChecksumLine {
    std::string hex_digest;  // 64 hex digits, lower case
    std::string file_name;   // as it was before any escaping
};

// The line sha256sum writes for `line` (text mode), ending in LF. A name holding a
// backslash, LF or CR is written in the escaped form: a backslash first, and those three
// as \\, \n and \r.
std::string format_checksum_line(const ChecksumLine& line);

enum class ChecksumFileFault : std::uint8_t {
    none,
    no_line,             // nothing but blank and comment lines
    not_a_line,          // a line that is no sha256sum line
    other_digest,        // a line of another digest's length (MD5, SHA-1, SHA-512 ...)
    more_than_one_line,  // a second checksum line: which file is meant can't be told
};

struct ChecksumFileReading {
    ChecksumFileFault fault = ChecksumFileFault::none;
    std::size_t line_number = 0;  // from 1: the line read, or the one at fault; 0 for no_line
    ChecksumLine line;            // when there is no fault
    bool binary = false;          // marked with '*', which changes nothing for SHA-256
};

// Reads the text of a checksum file as `sha256sum -c` reads it, but for one file: exactly
// one checksum line, besides blank lines and comments (a '#' first), which it skips too.
// A line ends in LF, CR LF or the end of the text. It is
//   [blanks][\]HEX<blank>[ |*]NAME   or   [blanks][\]SHA256[ ](NAME)<blanks>=<blanks>HEX
// with 64 hex digits of either case, a blank being a space or a tab; the leading backslash
// marks a name escaped as sha256sum escapes it. The name is not checked here: see
// check_file_name (sets/file_names.hpp).
ChecksumFileReading parse_checksum_file(std::string_view text);

}  // namespace textparts
