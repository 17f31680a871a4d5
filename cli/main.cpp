// tparts: split, join, verify and describe part sets from the command line.

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/commands/commands.hpp"
#include "cli/messages.hpp"
#include "cli/report/file_name_words.hpp"
#include "cli/report/progress.hpp"
#include "cli/system/arguments.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/standard_output.hpp"
#include "cli/system/system_files.hpp"
#include "parts/part_format.hpp"
#include "sets/size_levels.hpp"

namespace {

using namespace textparts;
using namespace textparts::cli;

constexpr const char* kExitCodes =
    "Exit codes: 0 success, 1 a file or set problem, 2 a usage error.";

constexpr const char* kCodeHelp =
    "Set code: four bytes of 0x21-0x7E and 0xA1-0xD8 (default: 0000). \\xHH is the byte HH "
    "on every system, \\xA1 to \\xD8 for the upper ones; a backslash not followed by x and "
    "two hex digits is itself, and so is \\x5C. On Linux each byte of the argument counts as "
    "given (a UTF-8 terminal makes one character beyond ASCII two bytes); on Windows each "
    "character stands for the byte that shows as it: U+00A1-U+00D8 (Latin-1, code page "
    "1252) and half-width katakana U+FF61-U+FF98 (code page 932) are 0xA1-0xD8.";

// From the level table, so that the help names the sizes a level gives.
std::string size_help() {
    std::string levels;
    for (const std::int32_t size : kLevelPartSizes) {
        levels += (levels.empty() ? "" : ", ") + std::to_string(size);
    }
    return "Characters per part (every part but the last holds exactly this many, the first one "
           "header included): auto (default: the smallest level whose set fits the part limit), "
           "a level 0-" +
           std::to_string(kSizeLevels - 1) + " (" + levels +
           "), or a number of characters with an optional k (thousand) or M (million) suffix, "
           "like 20k or 1.4M. The smallest size is " +
           std::to_string(kSmallestPartSize) + ", one more than the longest header.";
}

std::string validate_size(std::string& text) {
    SizeChoice choice;
    const auto refused = parse_size(text, choice);
    return refused ? *refused : std::string();
}

// Leaves the set code's bytes in place of the argument.
std::string decode_code(std::string& text) {
    const auto refused = decode_set_code(text, text);
    return refused ? *refused : std::string();
}

void add_split(CLI::App& app, SplitOptions& options, std::string& size_text) {
    CLI::App* split = app.add_subcommand(
        "split", "Turn each FILE into a set of part files NAME00.txt, NAME01.txt, ...");
    split->footer(std::string("Nothing is written unless the whole set fits; existing files "
                              "are not replaced without --force, and a split that fails "
                              "removes the parts it wrote.\n") +
                  kExitCodes);
    split->add_option("FILE", options.files, "Files to split; - reads standard input (with --name)")
        ->required();
    split->add_option("--name", options.name,
                      "The file name standard input (-) stands for: it names the set");
    split->add_option("-o,--output-dir", options.output_directory,
                      "Directory for the part files (default: the current one)");
    split->add_option("-s,--size", size_text, size_help())
        ->check(CLI::Validator(validate_size, "SIZE"));
    split
        ->add_option("-n,--max-parts", options.max_parts,
                     "Most parts a set may have (default and largest: 100)")
        ->check(CLI::Range(1, part_format::kMaxParts));
    split->add_option("-c,--code", options.set_code, kCodeHelp)
        ->transform(CLI::Validator(decode_code, "CODE"));
    split->add_flag("-f,--force", options.force,
                    "Replace existing part files (and remove the rest of an older set)");
    // On by default; --checksum stays for the scripts written when it was not.
    auto* checksum = split->add_flag("--checksum")
                         ->description(
                             "Write NAME.sha256 beside the parts, in the sha256sum format, naming "
                             "the file: join "
                             "and verify check the rebuilt file against it (the default)");
    auto* no_checksum = split->add_flag_callback(
        "--no-checksum", [&options] { options.checksum = false; },
        "Write no NAME.sha256: join and verify can then confirm only that the set is sound, "
        "not that its parts are the file's, in their order");
    checksum->excludes(no_checksum);
}

void add_join(CLI::App& app, JoinOptions& options) {
    CLI::App* join = app.add_subcommand(
        "join",
        "Rebuild the file of each set; PART is any part of the set, or a directory "
        "holding exactly one set");
    join->footer(std::string("The file is rebuilt under a temporary name beside its target and "
                             "renamed into place only when the whole set has been decoded. "
                             "With NAME.sha256 beside the parts it must match it, and takes the "
                             "name it gives unless --output does; without one a note says that its "
                             "content could not "
                             "be confirmed.\n") +
                 kExitCodes);
    join->add_option("PART", options.parts, "A part of each set, or a directory")->required();
    auto* directory = join->add_option(
        "-o,--output-dir", options.output_directory,
        "Directory for the rebuilt file, named as textparts names it (default: the current one)");
    auto* file = join->add_option("--output", options.output_file, "Write the file here instead");
    auto* to_stdout =
        join->add_flag("--stdout", options.to_standard_output, "Write the file to standard output");
    directory->excludes(file)->excludes(to_stdout);
    file->excludes(to_stdout);
    join->add_flag("-f,--force", options.force, "Replace an existing file");
}

// A command that only reads sets.
void add_reading_command(CLI::App& app, const char* name, const char* description,
                         std::vector<std::string>& parts) {
    CLI::App* command = app.add_subcommand(name, description);
    command->footer(kExitCodes);
    command->add_option("PART", parts, "A part of each set, or a directory")->required();
}

struct Verbosity {
    bool quiet = false;
    bool progress = false;
};

void add_verbosity(CLI::App& command, Verbosity& verbosity) {
    command.add_flag("-q,--quiet", verbosity.quiet, "Show nothing but errors");
    command.add_flag("--progress", verbosity.progress,
                     "Show progress even when standard error is no terminal (by default it "
                     "shows on a terminal once the work takes a second)");
}

int run(const std::vector<std::string>& arguments) {
    CLI::App app("tparts: turn any file into numbered plain-text part files and back.", "tparts");
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("tparts ") + TPARTS_VERSION);
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    app.require_subcommand(1);

    SplitOptions split;
    std::string size_text = "auto";
    add_split(app, split, size_text);
    JoinOptions join;
    add_join(app, join);
    std::vector<std::string> info_parts;
    add_reading_command(app, "info",
                        "Show the set name, set code, parts, characters, the name join would "
                        "write and the size of the rebuilt file",
                        info_parts);
    std::vector<std::string> verify_parts;
    add_reading_command(app, "verify",
                        "Check every part of each set, that its text is exactly what the "
                        "encoder writes and, with NAME.sha256 beside the parts, the rebuilt "
                        "file's SHA-256 (the result says when there is none); writes nothing",
                        verify_parts);

    Verbosity verbosity;
    for (CLI::App* command : app.get_subcommands({})) add_verbosity(*command, verbosity);
    try {
        std::vector<const char*> argv;
        argv.reserve(arguments.size());
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        complain(e.what());
        return kExitUsage;
    }

    if (app.got_subcommand("split")) {
        const bool reads_input =
            std::find(split.files.begin(), split.files.end(), "-") != split.files.end();
        if (reads_input && split.name.empty()) {
            complain("split -: standard input needs --name NAME, the file name it stands for");
            return kExitUsage;
        }
        if (const auto fault = split.name.empty() ? std::nullopt : name_fault(split.name)) {
            complain("--name: " + quoted_name(split.name) + " is not a file name: it " + *fault);
            return kExitUsage;
        }
        (void)parse_size(size_text, split.size);
    }
    set_quiet(verbosity.quiet);
    if (verbosity.quiet) set_progress_mode(ProgressMode::quiet);
    if (verbosity.progress && !verbosity.quiet) set_progress_mode(ProgressMode::forced);
    catch_interruptions();
    int exit_code = kExitOk;
    if (app.got_subcommand("split")) {
        exit_code = run_split(split);
    } else if (app.got_subcommand("join")) {
        exit_code = run_join(join);
    } else if (app.got_subcommand("info")) {
        exit_code = run_info(info_parts);
    } else {
        exit_code = run_verify(verify_parts);
    }
    if (interrupted()) die_of_interruption();
    return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    int exit_code = kExitSetProblem;
    try {
        system::use_binary_standard_streams();
        exit_code = run(utf8_arguments(argc, argv));
    } catch (const std::exception& e) {
        complain(e.what());
    }
    // Results that never arrived (a full disk, a closed pipe) are a failure.
    if (!finish_standard_output() && exit_code == kExitOk) exit_code = kExitSetProblem;
    return exit_code;
}
