/*
 * Words file names for messages: quoted_name() escapes and quotes one, and name_fault() checks one
 * against this system's rules and puts the fault into words.
 */
#include "cli/report/file_name_words.hpp"

#include "cli/report/messages.hpp"
#include "sets/fault_words.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

std::string quoted_name(std::string_view name) {
    return "'" + escape_for_terminal(name) + "'";
}

std::optional<std::string> name_fault(std::string_view name) {
    const FileNameCheck check = check_file_name(name, kThisSystemsNameRules);
    if (check.fault == FileNameFault::none) return std::nullopt;
    return file_name_fault_words(name, check, "directory");
}

}  // namespace textparts::cli
