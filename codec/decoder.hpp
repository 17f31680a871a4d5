#pragma once

#include "common/status.hpp"

namespace textparts {

// Second stage of a join job: the packed text in the work file becomes the output file,
// named after the set name, in the output directory.
// 0; 3 when a file can't be opened, created, read or written, or the output would replace
// the work file or the flag file; 4 when the text is damaged where a group begins.
[[nodiscard]] Status decode_file(const char* output_directory, const char* set_name);

}  // namespace textparts
