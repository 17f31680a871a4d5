#include "cli/commands/setup.hpp"

#include <string>

#include <CLI/CLI.hpp>

namespace textparts::cli {

void add_verbosity(CLI::App& command, Verbosity& verbosity) {
    command.add_flag("-q,--quiet", verbosity.quiet, "Show nothing but errors");
    command.add_flag("--progress", verbosity.progress,
                     "Show progress even when standard error is no terminal (by default it "
                     "shows on a terminal once the work takes a second)");
}

CLI::App* add_reading_command(CLI::App& app, const char* name, const char* description,
                              std::vector<std::string>& parts) {
    CLI::App* command = app.add_subcommand(name, description);
    command->footer(std::string("With -, standard input holds a set's parts one after another, "
                                "as join - reads them.\n") +
                    kExitCodes);
    command->add_option("PART", parts, "A part of each set, a directory, or -")->required();
    return command;
}

}  // namespace textparts::cli
