/*
 * Adds the options and help text that several commands share to a CLI11 command. The flags and
 * arguments are bound by reference to the caller's structs and written during the parse, so those
 * structs must outlive it.
 */
#include "cli/commands/setup.hpp"

#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/commands.hpp"

namespace textparts::cli {

void add_verbosity(CLI::App& command, Verbosity& verbosity) {
    command.add_flag("-q,--quiet", verbosity.quiet, "Show nothing but errors");
    command.add_flag("--progress", verbosity.progress,
                     "Show progress even when standard error is no terminal (by default it "
                     "shows on a terminal once the work takes a second)");
}

// The app owns the command returned. It has --json but not yet -q or --progress, which the caller
// adds with add_verbosity.
CLI::App* add_reading_command(CLI::App& app, const char* name, const char* description,
                              ReadingOptions& options) {
    CLI::App* command = app.add_subcommand(name, description);
    // The std::string makes the + below possible, as two plain character pointers can't be added.
    command->footer(std::string("Parts given together are taken as one set, once, also under "
                                "the names a browser gives downloads (NAME03 (1).txt, "
                                "NAME03.TXT); a directory stands for every set in it. With -, "
                                "standard input holds a set's parts one after another, as "
                                "join - reads them.\n") +
                    kExitCodes);
    // Without a PART the parser reports an error, whereas repair falls back to the current
    // directory.
    command->add_option("PART", options.arguments, "A part of each set, a directory, or -")
        ->required();
    add_json_option(*command, options);
    return command;
}

void add_json_option(CLI::App& command, ReadingOptions& options) {
    command.add_flag("--json", options.json,
                     "Show one JSON object per set, one a line (JSON Lines; the fields are in "
                     "tparts(1))");
}

}  // namespace textparts::cli
