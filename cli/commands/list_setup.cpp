/*
 * Declares the list subcommand, whose arguments and JSON flag are parsed into an options object
 * that the run callback keeps alive.
 */
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"

namespace textparts::cli {

Command set_up_list(CLI::App& app, Verbosity& verbosity) {
    auto options = std::make_shared<ReadingOptions>();
    CLI::App* list = app.add_subcommand(
        "list",
        "Show every set in each directory, one line each; fast, from headers and file sizes");
    list->footer(std::string("Each line: the first part, the set name, the parts there and "
                             "missing, their size on disk and whether NAME.sha256 is there. "
                             "Only part 00's header and the end of the last part found are "
                             "read, nothing is decoded: verify checks the sets.\n") +
                 kExitCodes);
    list->add_option("DIR", options->arguments, "A directory (default: the current one)");
    add_json_option(*list, *options);
    add_verbosity(*list, verbosity);
    return {.app = list, .run = [options, &verbosity] {
                // Copied when the command runs, because parsing sets the flag only after
                // set_up_list has returned. The callback holds verbosity by reference, so the
                // caller's object must outlive the Command.
                options->quiet = verbosity.quiet;
                return run_list(*options);
            }};
}

}  // namespace textparts::cli
