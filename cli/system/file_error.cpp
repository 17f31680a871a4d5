/*
 * Builds a failure's path and reason, turning an error number into text at once, before errno can
 * change.
 */
#include "cli/system/file_error.hpp"

#include "cli/report/messages.hpp"

namespace textparts::cli {

FileError file_error(const std::string& path, int error_number) {
    return {path, system_error_text(error_number)};
}

FileError exists_already(const std::string& path) {
    return {path, "exists already (use --force to replace it)"};
}

}  // namespace textparts::cli
