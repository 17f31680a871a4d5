#pragma once

namespace textparts::platform {

// In text mode a 0x1A ends the text.
inline constexpr char kEndOfText = 0x1A;

// The first CR or 0x1A in [begin, end), or `end`: the one pass that decides whether a chunk
// read in text mode needs translating at all.
char* find_cr_or_end_of_text(char* begin, char* end);

}  // namespace textparts::platform
