#pragma once

#include <cstdint>

#include "common/status.hpp"

namespace textparts {

// Second stage of a split job: the packed text in the work file becomes numbered part files
// in the output directory, the first one headed by the set code and the set name.
// 0, or 3 when a file can't be opened, created, read or written, when the text holds two
// equal characters in a row that have no pair symbol, or when a 101st part would be needed.
Status split_parts(std::int32_t part_size, std::int32_t part_limit, const char* set_code,
                   const char* output_directory, const char* base_name);

}  // namespace textparts
