// tparts: split, join, verify and describe part sets from the command line.

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/commands/setup.hpp"
#include "cli/report/messages.hpp"
#include "cli/report/progress.hpp"
#include "cli/system/arguments.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/standard_output.hpp"
#include "sets/file_names.hpp"

namespace {

using namespace textparts;
using namespace textparts::cli;

// Sets up the commands, parses, then runs the one command given. Usage errors return before any
// handler is installed or any command runs.
int run(const std::vector<std::string>& arguments) {
    CLI::App app("tparts: turn any file into numbered plain-text part files and back.", "tparts");
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("tparts ") + TPARTS_VERSION);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.require_subcommand(1);

    // Handed to every command's setup before the parse, and read only after it.
    Verbosity verbosity;
    const Command commands[] = {
        set_up_split(app, verbosity),  set_up_join(app, verbosity), set_up_info(app, verbosity),
        set_up_verify(app, verbosity), set_up_list(app, verbosity), set_up_repair(app, verbosity),
    };
    // CLI11 would say only that a command is required.
    if (arguments.size() > 1 && !arguments[1].empty() && arguments[1].front() != '-' &&
        std::none_of(std::begin(commands), std::end(commands), [&](const Command& command) {
            // Only a first argument that doesn't begin with '-' is compared, so options such as
            // --version go on to the parser. `tparts frob` stops here with exit code 2.
            return command.app->get_name() == arguments[1];
        })) {
        complain("unknown command '" + escape_for_terminal(arguments[1]) + "'; see tparts --help");
        return kExitUsage;
    }
    try {
        // Holds pointers into `arguments`, which outlives the parse.
        std::vector<const char*> argv;
        argv.reserve(arguments.size());
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        // The help and version requests derive from CLI::ParseError, so they are caught ahead of
        // it; otherwise asking for help would end as a usage error. exit() prints the text and
        // gives the code.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        complain(e.what());
        return kExitUsage;
    }

    // require_subcommand(1): exactly one was given.
    const Command& given =
        *std::find_if(std::begin(commands), std::end(commands),
                      [](const Command& command) { return command.app->parsed(); });
    if (const int usage = given.check_usage(); usage != kExitOk) return usage;
    set_quiet(verbosity.quiet);
    // Quiet wins when both flags are given; with neither, the progress mode stays as it was.
    if (verbosity.quiet) set_progress_mode(ProgressMode::quiet);
    if (verbosity.progress && !verbosity.quiet) set_progress_mode(ProgressMode::forced);
    // Until here a signal has its default effect and ends the process at once; from here on the
    // command has to notice it.
    catch_interruptions();
    const int exit_code = given.run();
    // Comes after run() has returned, so the command has done its cleaning up. It doesn't return,
    // so the command's exit code is dropped.
    if (interrupted()) die_of_interruption();
    return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    // Stays the result when an exception escapes run().
    int exit_code = kExitSetProblem;
    try {
        // Comes before anything is read from or written to the streams.
        system::use_binary_standard_streams();
        exit_code = run(utf8_arguments(argc, argv));
    } catch (const std::exception& e) {
        complain(e.what());
    }
    // Results that never arrived (a full disk, a closed pipe) are a failure.
    if (!finish_standard_output() && exit_code == kExitOk) exit_code = kExitSetProblem;
    return exit_code;
}
