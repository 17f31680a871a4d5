#pragma once

#include "common/status.hpp"

namespace textparts {

// First stage of a split job: the input file becomes packed text in the work file.
// 0; 2 when the input can't be opened or read in full (it must be a plain file);
// 3 when the work file can't be created or written, or is the input itself.
[[nodiscard]] Status encode_file(const char* input_path);

}  // namespace textparts
