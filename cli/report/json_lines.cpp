/*
 * Writes JSON objects to standard output, one to a line.
 */
#include "cli/report/json_lines.hpp"

#include "cli/system/standard_output.hpp"

namespace textparts::cli {

void print_json_line(const nlohmann::ordered_json& object) {
    // The indent of -1 gives the compact form, and line breaks inside strings come out escaped.
    print(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

nlohmann::ordered_json path_or_null(const std::optional<std::string>& path) {
    return path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
}

}  // namespace textparts::cli
