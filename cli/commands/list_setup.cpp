#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"

namespace textparts::cli {

Command set_up_list(CLI::App& app, Verbosity& verbosity) {
    auto options = std::make_shared<ReadingOptions>();
    CLI::App* list = app.add_subcommand(
        "list",
        "Show every set in each directory, one line each: its set name, the parts there and "
        "missing, their size on disk and whether NAME.sha256 is there. Fast: it reads only "
        "part 00's header and the end of the last part found, decoding nothing (verify "
        "checks the text)");
    list->footer(kExitCodes);
    list->add_option("DIR", options->arguments, "A directory (default: the current one)");
    add_json_option(*list, *options);
    add_verbosity(*list, verbosity);
    return {.app = list, .run = [options, &verbosity] {
                options->quiet = verbosity.quiet;
                return run_list(*options);
            }};
}

}  // namespace textparts::cli
