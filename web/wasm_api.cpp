// The page's C interface to the cores: the answers, names, sizes and code paths every job
// shares. The split and the join are in split_api.cpp and join_api.cpp; files come in
// through the page's source and go out through its sink (web/page_io.hpp).

#include <cstdint>
#include <string>
#include <string_view>

#include "common/code_path.hpp"
#include "common/fixed_string.hpp"
#include "parts/part_format.hpp"
#include "sets/file_names.hpp"
#include "sets/size_choice.hpp"
#include "sets/size_levels.hpp"
#include "web/page_answer.hpp"
#include "web/page_names.hpp"
#include "web/set_messages.hpp"

using namespace textparts;
using namespace textparts::web;

namespace {

// UTF-8 as code points; what is no UTF-8 is U+FFFD, which no set code holds either.
std::u32string code_points(std::string_view text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t value = length == 1 ? lead : lead & (0x7FU >> length);
        bool whole = (lead < 0x80 || lead >= 0xC0) && at + length <= text.size();
        for (std::size_t i = 1; whole && i < length; ++i) {
            const auto unit = static_cast<std::uint8_t>(text[at + i]);
            whole = (unit & 0xC0U) == 0x80;
            value = (value << 6) | (unit & 0x3FU);
        }
        characters += whole ? value : U'\uFFFD';
        at += whole ? length : 1;
    }
    return characters;
}

std::string size_fault_name(SizeFault fault) {
    switch (fault) {
        case SizeFault::none:
            return "none";
        case SizeFault::not_a_size:
            return "not_a_size";
        case SizeFault::too_many_decimals:
            return "too_many_decimals";
        case SizeFault::not_whole:
            return "not_whole";
        case SizeFault::too_small:
            return "too_small";
        case SizeFault::too_large:
            return "too_large";
    }
    return "not_a_size";
}

// Whether parse_size took plain digits for a level rather than that many characters.
bool read_as_level(std::string_view text, const SizeChoice& choice) {
    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > kLargestPartSize) return false;
    }
    return number != choice.part_size;
}

}  // namespace

extern "C" {

const char* tp_message() {
    return g_answer.message.c_str();
}
const char* tp_answer_name() {
    return g_answer.name.c_str();
}
const char* tp_answer_set_name() {
    return g_answer.set_name.c_str();
}
double tp_answer_size() {
    return static_cast<double>(g_answer.size);
}
std::int32_t tp_answer_part_size() {
    return g_answer.part_size;
}
std::int32_t tp_answer_parts() {
    return g_answer.parts;
}

// The levels the page offers, tparts' own; 0 for any other level.
std::int32_t tp_size_levels() {
    return kSizeLevels;
}
std::int32_t tp_level_part_size(std::int32_t level) {
    return is_size_level(level) ? level_part_size(level) : 0;
}
std::int32_t tp_max_parts() {
    return part_format::kMaxParts;
}
std::int32_t tp_min_part_size() {
    return static_cast<std::int32_t>(kSmallestPartSize);
}

const char* tp_code_path() {
    static std::string name;
    name = code_path_name(active_code_path());
    return name.c_str();
}
bool tp_force_code_path(const char* name) {
    const auto path = code_path_named(name);
    if (!path || !code_path_supported(*path)) return false;
    force_code_path(*path);
    return true;
}

// The set name for a file name, and the name of part `index` of that set.
const char* tp_part_name(const char* base_name, std::int32_t index) {
    g_answer.name = part_name(set_name_at_characters(base_name).name, index);
    return g_answer.name.c_str();
}
const char* tp_set_name(const char* base_name) {
    g_answer.name = whole_characters(set_name_at_characters(base_name).name.view());
    return g_answer.name.c_str();
}

// kOk when `text` (UTF-8, the set code field) can be a set code, else kBadSet and the
// message says why.
std::int32_t tp_check_code(const char* text) {
    const std::u32string characters = code_points(text);
    const std::string why = messages::set_code_problem(characters);
    return why.empty() ? answer(kOk, {}) : answer(kBadSet, why);
}

// The Characters per part field read as tparts reads --size: kOk and the size in
// tp_answer_part_size, or kBadSet and the fault's name as the message ("too_small"), which
// the page puts in its own words. The field takes characters only: a level or auto is no
// answer there, a level being too few characters.
std::int32_t tp_parse_size(const char* text) {
    const std::string_view given(text);
    SizeChoice choice;
    const SizeFault fault = parse_size(given, choice);
    if (fault != SizeFault::none) return answer(kBadSet, size_fault_name(fault));
    if (choice.automatic) return answer(kBadSet, size_fault_name(SizeFault::not_a_size));
    if (read_as_level(given, choice)) return answer(kBadSet, size_fault_name(SizeFault::too_small));
    g_answer.part_size = static_cast<std::int32_t>(choice.part_size);
    return answer(kOk, {});
}

}  // extern "C"
