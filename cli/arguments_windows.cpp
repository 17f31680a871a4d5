/*
 * Splits the wide command line the system keeps and converts each argument to UTF-8; argc and argv
 * serve only when that split fails.
 */
#include "cli/arguments.hpp"

#include <windows.h>

#include <shellapi.h>

#include "cli/wide_text_windows.hpp"

namespace textparts::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    (void)LocalFree(wide);
    return arguments;
}

}  // namespace textparts::cli
