#include <windows.h>

#include "cli/system/terminal_width.hpp"

namespace textparts::cli::system {

int standard_error_columns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console) != 0) {
        // The window's width, not the buffer's, which may be far wider.
        const int columns = console.srWindow.Right - console.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return columns_from_environment();
}

}  // namespace textparts::cli::system
