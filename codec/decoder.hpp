#pragma once

#include <span>

#include "common/status.hpp"
#include "platform/file.hpp"

namespace textparts {

// Second stage of a join job: the packed text in the work file becomes the output file,
// named after the set name, in the output directory. `parts_read` are the files the job
// read its text from, which the output must not replace.
// 0; 3 when a file can't be opened, created, read or written, or the output would replace
// the work file, the flag file or one of `parts_read`; 4 when the text is damaged where a
// group begins.
[[nodiscard]] Status decode_file(const char* output_directory, const char* set_name,
                                 std::span<const platform::FileIdentity> parts_read = {});

}  // namespace textparts
