#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.hpp"

// What the page says about a set code or a set of parts, one sentence that says what is
// wrong and what to do. `name` is a part's file name; `from_text` means the parts were
// pasted as one text, which has no file names.
namespace textparts::web::messages {

// Empty when `code` can be a set code.
std::string set_code_problem(std::string_view code);

// A file needs `parts` parts of `part_size` characters (0: no size was chosen), more than
// `max_parts`; `fit_size` (0: none) is the smallest size that fits, in `fit_parts` parts.
std::string does_not_fit(std::int32_t part_size, std::int32_t parts, std::int32_t max_parts,
                         std::int32_t fit_size, std::int32_t fit_parts);

// A name that ends in a two-digit part number and ".txt".
bool looks_like_part(std::string_view name);

std::string unreadable(std::string_view name);
std::string no_first_part(std::string_view some_part);
std::string two_sets(std::string_view first, std::string_view second);
std::string bad_header(std::string_view name, Status failure, bool from_text);
std::string bad_byte(std::string_view name, std::uint8_t byte, std::int64_t offset, bool from_text);
std::string damaged_text(std::string_view name, bool from_text);
// The packed text decodes, yet is not what the encoder writes for the bytes it decodes to:
// `offset` counts characters of the packed text in that part.
std::string not_encoder_text(std::string_view name, std::int64_t offset, bool from_text);
std::string content_behind(std::string_view name, std::int64_t offset, bool from_text);
std::string stray_part(std::string_view stray, std::string_view last);
std::string text_ends_early();
std::string no_end_mark(std::string_view last);
// Part `index`, named `name`, is not there though `later` is.
std::string missing_part(std::string_view name, std::int32_t index, std::string_view later);
// Part `index` is not there and no later one either: the set stops after `last`.
std::string missing_last_part(std::string_view name, std::int32_t index, std::string_view last);

}  // namespace textparts::web::messages
