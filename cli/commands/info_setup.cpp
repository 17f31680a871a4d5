#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/set_access/pasted_input.hpp"

namespace textparts::cli {

Command set_up_info(CLI::App& app, Verbosity& verbosity) {
    auto parts = std::make_shared<std::vector<std::string>>();
    CLI::App* info = add_reading_command(
        app, "info",
        "Show the set name, set code, parts, characters, the name join would write and the "
        "size of the rebuilt file",
        *parts);
    add_verbosity(*info, verbosity);
    return {.app = info,
            .check_usage = [parts] { return standard_input_usage(*parts); },
            .run = [parts] { return run_info(*parts); }};
}

}  // namespace textparts::cli
