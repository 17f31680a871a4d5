#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/fixed_string.hpp"

namespace textparts::web {

// A name for a file the page offers: `name` without the bytes of a UTF-8 character it holds
// only in part. The page cuts its own set names before such a character, but textparts cuts
// a set name at 39 bytes wherever that falls, and a header keeps those bytes; a browser
// names a file with text, where such bytes could only stand as a replacement character.
std::string whole_characters(std::string_view name);

// The name of part `index` (from 0) of the set `set_name`, as the page offers it.
std::string part_name(const NameText& set_name, std::int32_t index);

}  // namespace textparts::web
