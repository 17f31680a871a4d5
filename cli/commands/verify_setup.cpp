#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/set_access/pasted_input.hpp"

namespace textparts::cli {

Command set_up_verify(CLI::App& app, Verbosity& verbosity) {
    auto parts = std::make_shared<std::vector<std::string>>();
    CLI::App* verify = add_reading_command(
        app, "verify",
        "Check every part of each set, that its text is exactly what the encoder writes and, "
        "with NAME.sha256 beside the parts, the rebuilt file's SHA-256 (the result says when "
        "there is none); writes nothing",
        *parts);
    add_verbosity(*verify, verbosity);
    return {.app = verify,
            .check_usage = [parts] { return standard_input_usage(*parts); },
            .run = [parts] { return run_verify(*parts); }};
}

}  // namespace textparts::cli
