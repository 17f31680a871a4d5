#pragma once

// A part file as tparts and the page read it (sets/channel_text.hpp), the plain way: each
// reading over the whole part a byte at a time, then the rule between them.

#include <string>
#include <string_view>

namespace textparts::fuzz {

// The part's bytes with what a channel added taken out: as it stands when that reading takes
// every byte up to its end mark (or the part's end), else as UTF-8 when that one does, else
// as it stands. `decoded` (the page's pasted text) is read as it stands. Line breaks stay.
std::string channel_reference(std::string_view file, bool with_header, bool decoded);

}  // namespace textparts::fuzz
