/*
 * Turns file names, and the faults found in them, into text for messages: one function quotes a
 * name for display, the other words what the name check reports.
 */
#include "cli/file_name_words.hpp"

#include "cli/messages.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

std::string quoted_name(std::string_view name) {
    return "'" + escape_for_terminal(name) + "'";
}

// Each phrase lacks its subject, so it reads on after a name. No value means the name passed the
// check under this system's rules.
std::optional<std::string> name_fault(std::string_view name) {
    const FileNameCheck check = check_file_name(name, kThisSystemsNameRules);
    switch (check.fault) {
        case FileNameFault::none:
            return std::nullopt;
        case FileNameFault::empty:
            return "is empty";
        case FileNameFault::dot:
            return "names the directory itself";
        case FileNameFault::dot_dot:
            return "names the directory above";
        case FileNameFault::slash:
            return "holds a slash";
        case FileNameFault::backslash:
            return "holds a backslash";
        case FileNameFault::colon:
            return "holds a colon";
        case FileNameFault::control_byte:
            // check.at is the index of the offending byte within name.
            return "holds the control byte " +
                   describe_byte(static_cast<std::uint8_t>(name[check.at]));
        case FileNameFault::device:
            return "is a device name on Windows";
        case FileNameFault::final_dot_or_space:
            return name.back() == '.' ? "ends in a dot (Windows drops it)"
                                      : "ends in a space (Windows drops it)";
    }
    // Reached only by a fault value without a case above.
    return std::nullopt;
}

}  // namespace textparts::cli
