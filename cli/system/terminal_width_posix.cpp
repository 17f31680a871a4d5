/*
 * Asks the terminal first and falls back on COLUMNS when the call fails or reports no columns.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/system/terminal_width.hpp"

namespace textparts::cli::system {

int standard_error_columns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return columns_from_environment();
}

}  // namespace textparts::cli::system
