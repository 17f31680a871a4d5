#pragma once

#include <cstdint>

#include "common/status.hpp"
#include "platform/file.hpp"

namespace textparts {

// What a split makes: parts of `part_size` characters, at most `part_limit` of them (the
// last takes the rest), named after `base_name` in `output_directory`, the first headed by
// `set_code`.
struct PartSetPlan {
    std::int32_t part_size;
    std::int32_t part_limit;
    const char* set_code;
    const char* output_directory;
    const char* base_name;
    // The file the job split, which no part may replace; not known when there is none.
    platform::FileIdentity input{};
};

// Second stage of a split job: the packed text in the work file becomes numbered part files
// in the output directory, the first one headed by the set code and the set name.
// 0, or 3 when a file can't be opened, created, read or written, when a part would replace
// the work file or the input, when the text holds two equal characters in a row that have
// no pair symbol, or when a 101st part would be needed.
[[nodiscard]] Status split_parts(const PartSetPlan& plan);

}  // namespace textparts
