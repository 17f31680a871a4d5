#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "parts/set_faults.hpp"
#include "sets/checksum_line.hpp"

// What the page says about a set code or a set of parts, one sentence that says what is
// wrong and what to do. `name` is a part's file name; `from_text` means the parts were
// pasted as one text, which has no file names.
namespace textparts::web::messages {

// Empty when `characters`, the set code field's text as code points, can be a set code;
// else what is wrong, counted in characters as a person counts them ("€€€€" is four).
std::string set_code_problem(std::span<const char32_t> characters);

// A file needs `parts` parts of `part_size` characters (0: no size was chosen), more than
// `max_parts`; `fit_size` (0: none) is the smallest size that fits, in `fit_parts` parts.
std::string does_not_fit(std::int32_t part_size, std::int32_t parts, std::int32_t max_parts,
                         std::int32_t fit_size, std::int32_t fit_parts);

std::string unreadable(std::string_view name);
std::string no_first_part(std::string_view some_part);
std::string two_sets(std::string_view first, std::string_view second);
std::string text_ends_early();
std::string no_header_in_text();
// What the set check found, as the page says it: what is wrong, where, and what to do.
// `part_name` names a part by its number.
std::string set_fault(const SetFault& fault, const std::function<std::string(int)>& part_name,
                      bool from_text);

// Empty when `name`, from a set's header or its checksum file, may name a file the page
// offers on any system (Windows' rules, the strictest, and UTF-8, which a browser needs);
// else why not, as "holds a colon".
std::string name_problem(std::string_view name);
// The set's name gives a file name the page can't offer (`problem`: why).
std::string unsafe_set_name(std::string_view name, std::string_view problem);
// Why a checksum file can't say what the rebuilt file must be: "holds no checksum line".
std::string checksum_problem(const ChecksumFileReading& reading);
// A checksum file names a file the page can't offer.
std::string unsafe_checksum_name(std::string_view name, std::string_view problem);

}  // namespace textparts::web::messages
