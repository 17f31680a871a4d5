// The page's C interface to the cores: the answers, names, sizes and code paths every job
// shares. The split and the join are in split_api.cpp and join_api.cpp; files come in
// through the page's source and go out through its sink (web/page_io.hpp).

#include <cstdint>
#include <string>

#include "common/code_path.hpp"
#include "common/fixed_string.hpp"
#include "parts/part_format.hpp"
#include "parts/set_name.hpp"
#include "sets/size_levels.hpp"
#include "web/page_answer.hpp"
#include "web/page_names.hpp"
#include "web/set_messages.hpp"

using namespace textparts;
using namespace textparts::web;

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
    g_answer.name = part_name(set_name_for(base_name), index);
    return g_answer.name.c_str();
}
const char* tp_set_name(const char* base_name) {
    g_answer.name = whole_characters(set_name_for(base_name).view());
    return g_answer.name.c_str();
}

// kOk when `code` (bytes) can be a set code, else kBadSet and the message says why.
std::int32_t tp_check_code(const std::uint8_t* code, std::int32_t length) {
    const std::string why = messages::set_code_problem(
        {reinterpret_cast<const char*>(code), static_cast<std::size_t>(length)});
    return why.empty() ? answer(kOk, {}) : answer(kBadSet, why);
}

}  // extern "C"
