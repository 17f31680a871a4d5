#pragma once
// The set-up of each command on the command line (its CLI11 options, in a file of its own:
// split_setup.cpp, join_setup.cpp, info_setup.cpp, verify_setup.cpp) and the run it starts
// once the line is parsed.

#include <functional>

#include "cli/report/messages.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace textparts::cli {

inline constexpr const char* kExitCodes =
    "Exit codes: 0 success, 1 a file or set problem, 2 a usage error.";

// -q and --progress, which every command takes.
struct Verbosity {
    bool quiet = false;
    bool progress = false;
};

// A command set up on the app. Its options live as long as the functions that read them.
struct Command {
    CLI::App* app = nullptr;
    // What the parser alone can't check: the usage error's exit code, or kExitOk.
    std::function<int()> check_usage = [] { return kExitOk; };
    std::function<int()> run;
};

Command set_up_split(CLI::App& app, Verbosity& verbosity);
Command set_up_join(CLI::App& app, Verbosity& verbosity);
Command set_up_info(CLI::App& app, Verbosity& verbosity);
Command set_up_verify(CLI::App& app, Verbosity& verbosity);
Command set_up_list(CLI::App& app, Verbosity& verbosity);
Command set_up_repair(CLI::App& app, Verbosity& verbosity);

// The options every command ends with.
void add_verbosity(CLI::App& command, Verbosity& verbosity);

struct ReadingOptions;

// A command that only reads sets, given by any of their parts, with --json.
CLI::App* add_reading_command(CLI::App& app, const char* name, const char* description,
                              ReadingOptions& options);
// --json, for the commands that read sets.
void add_json_option(CLI::App& command, ReadingOptions& options);

}  // namespace textparts::cli
