/*
 * Registers the repair subcommand and pairs it with the function that carries it out. The set-up
 * only binds options to a shared RepairOptions: CLI11 fills that object while it parses, and the
 * returned run function reads it, so run belongs after the parse. check_usage keeps its default,
 * which adds no check to the parser's own.
 */
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"

namespace textparts::cli {

Command set_up_repair(CLI::App& app, Verbosity& verbosity) {
    // Shared, because the bindings below refer to its fields and the parse comes after this
    // function has returned; the copy that run captures keeps it alive.
    auto options = std::make_shared<RepairOptions>();
    CLI::App* repair = app.add_subcommand(
        "repair",
        "Rebuild the lost or damaged parts of each set from its recovery parts (NAME.r00.txt, "
        "...) and write them under their own names, to post them again");
    // With R = 8, P = 6 and I = 7, the formula below gives 6 - (8 - 7) = 5.
    repair->footer(std::string(
        "Each file is judged by its SHA-256 against the manifest the recovery parts carry, "
        "not by its name. Missing or damaged data parts are rebuilt and checked against "
        "their SHA-256; missing or damaged recovery parts are made again from the data "
        "parts. A file that holds an intact part is never touched; a damaged file under a "
        "rebuilt part's name is replaced only with --force. With R recovery parts of which "
        "I are intact, any P - (R - I) lost data parts are rebuilt, P being the parity "
        "streams they carry (about 3R/4; verify and info say it). Nothing is written when "
        "the set can't be rebuilt.\n"
        "Exit codes: 0 every set whole or repaired, 1 a set that can't be rebuilt, a file "
        "that may not be replaced (intact, or damaged without --force), a file that can't "
        "be read or written, or no recovery parts beside a set; 2 a usage error."));
    repair->add_option("SET", options->arguments,
                       "A part of each set, or a directory for every set in it (default: the "
                       "current directory)");
    repair->add_option("-o,--output-dir", options->output_directory,
                       "Write the rebuilt parts here instead of beside the set (it must exist)");
    repair->add_flag("-f,--force", options->force,
                     "Replace a damaged file that stands under a rebuilt part's name");
    add_verbosity(*repair, verbosity);
    return {.app = repair, .run = [options] {
                // SET is not required, so an empty list gets past the parser and takes its default
                // here.
                if (options->arguments.empty()) options->arguments.emplace_back(".");
                return run_repair(*options);
            }};
}

}  // namespace textparts::cli
