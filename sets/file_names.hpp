#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts {

// Which system's names a file name must suit. Both refuse every name that could leave its
// directory or name a stream; Windows adds the names it takes for devices and those it
// would change (a final dot or space), so it is the strictest, for a name that may end up
// on any system.
enum class NameRules : std::uint8_t { posix, windows };

#ifdef _WIN32
inline constexpr NameRules kThisSystemsNameRules = NameRules::windows;
#else
inline constexpr NameRules kThisSystemsNameRules = NameRules::posix;
#endif

// Why a name is not a bare file name within a directory.
enum class FileNameFault : std::uint8_t {
    none,
    empty,
    dot,                 // "." names the directory itself
    dot_dot,             // ".." names the one above
    slash,               // a path separator
    backslash,           // a path separator on Windows
    colon,               // a drive ("Z:x") or an alternate data stream ("x:stream") on Windows
    control_byte,        // 0x00-0x1F or 0x7F, NUL included
    device,              // Windows rules: NUL, CON, PRN, AUX, COM1-9, LPT1-9, any extension after
    final_dot_or_space,  // Windows rules: Windows drops it and names another file
};

struct FileNameCheck {
    FileNameFault fault = FileNameFault::none;
    std::size_t at = 0;  // the byte refused, for the faults of one byte
};

// The one decision of whether `name`, taken from a file or a command line, may be written
// as a file of that name in the directory meant. The first fault found, from the start.
FileNameCheck check_file_name(std::string_view name, NameRules rules);

// `text` with every byte that could drive a terminal written as \xHH: the C0 controls,
// DEL, the C1 controls as UTF-8 (U+0080-U+009F) and any byte that is not part of
// well-formed UTF-8 (which a terminal of another code page may take for a C1 control). For
// a name from a file shown in a message.
std::string escape_for_terminal(std::string_view text);

// The set name tparts gives a file of `base_name`: the back end's rule (the last dot becomes
// '_', a long name is cut to 39 bytes keeping an extension of up to 15), with every cut moved
// back to the start of the UTF-8 character it would split, so that the parts' names are
// UTF-8 when the file's is. `shortened` says whether anything was cut.
struct CutSetName {
    NameText name;
    bool shortened = false;
};
CutSetName set_name_at_characters(std::string_view base_name);

}  // namespace textparts
