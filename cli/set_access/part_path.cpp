/*
 * Leaves the naming of parts to part_file_name and adds nothing.
 */
#include "cli/set_access/part_path.hpp"

#include "sets/part_names.hpp"

namespace textparts::cli {

std::string part_path(const std::string& prefix, int number) {
    return part_file_name(prefix, number);
}

}  // namespace textparts::cli
