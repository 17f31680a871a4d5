#pragma once
// --json: one JSON object a line (JSON Lines), one per set, written by nlohmann-json.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace textparts::cli {

// `object` on one line of standard output. Text that is not valid UTF-8 (a set name is bytes
// as the header holds them) has each bad byte replaced by U+FFFD.
void print_json_line(const nlohmann::ordered_json& object);

// A path as a JSON string, or null for none.
nlohmann::ordered_json path_or_null(const std::optional<std::string>& path);

}  // namespace textparts::cli
