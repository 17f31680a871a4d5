#pragma once

#include <string>
#include <string_view>

namespace textparts::fuzz {

// What a text-mode read of a file holding `raw` delivers: a CR directly before an LF is
// dropped, and a 0x1A ends the text.
std::string text_mode_reference(std::string_view raw);

// `text` with every LF written as CR LF.
std::string with_crlf_line_ends(std::string_view text);

struct ReferenceJoinFields {
    std::string output_directory;
    std::string first_part_path;
};

// Lines 4 and 5 of a settings text, as a join job reads them: a line holds at most 79
// characters, a longer one or the end of the text empties every later field, and a field
// ends at a NUL.
ReferenceJoinFields join_fields_reference(std::string_view text);

}  // namespace textparts::fuzz
