/*
 * Sets up the info subcommand and returns it with two callbacks, a usage check and the run, that
 * work on one shared set of options.
 */
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/set_access/pasted_input.hpp"

namespace textparts::cli {

Command set_up_info(CLI::App& app, Verbosity& verbosity) {
    // Held by both callbacks, which outlive this call.
    auto options = std::make_shared<ReadingOptions>();
    CLI::App* info = add_reading_command(
        app, "info",
        "Show the set name, set code, parts, characters, the name join would write and the "
        "size of the rebuilt file",
        *options);
    add_verbosity(*info, verbosity);
    return {.app = info,
            .check_usage = [options] { return standard_input_usage(options->arguments); },
            .run =
                [options, &verbosity] {
                    // Copied at run time, once parsing has settled it; `verbosity` is captured by
                    // reference and must outlive the Command.
                    options->quiet = verbosity.quiet;
                    return run_info(*options);
                }};
}

}  // namespace textparts::cli
