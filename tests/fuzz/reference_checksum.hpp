#pragma once

// Plain readings of what the front ends share about a set's files, written from the
// behaviour of coreutils' `sha256sum -c` and the rules for a bare file name.

#include <optional>
#include <string>
#include <string_view>

namespace textparts::fuzz {

// What `sha256sum -c` takes from a checksum file of this one line (its LF left out): a line
// is "properly formatted" or not, and then names a file and its digest.
struct ReferenceChecksumLine {
    std::string hex_digest;  // as written
    std::string file_name;   // unescaped; a C string, so cut at a NUL
    bool binary = false;
};
std::optional<ReferenceChecksumLine> checksum_line_reference(std::string_view line);

// Whether a name is one that must never be written as a file: one that names no file in the
// directory meant, or leaves it, or names a stream.
bool leaves_its_directory_reference(std::string_view name);
// Whether Windows takes a name for a device (NUL, CON, PRN, AUX, COM1-9, LPT1-9 in any case,
// spaces and any extension behind) or changes it (a final dot or space).
bool windows_changes_reference(std::string_view name);

// Whether text could drive a terminal: a C0 control or DEL, a C1 control written as UTF-8
// (U+0080-U+009F), or a byte of no well-formed UTF-8 sequence.
bool could_drive_a_terminal_reference(std::string_view text);

}  // namespace textparts::fuzz
