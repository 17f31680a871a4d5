/*
 * Declares the join subcommand and checks the rules that need more than the parser's own
 * exclusions. Parsing fills one JoinOptions object, which the two callbacks in the returned
 * Command share. check_usage has to run before run, because it also rewrites the options: a "-"
 * given as a path becomes the standard output flag there.
 */
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/pasted_input.hpp"
#include "cli/set_access/set_reader.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

// "-" names standard output, as for most tools; --output and --stdout take one set only.
int check_join_usage(JoinOptions& options) {
    // Both paths are cleared so that run_join meets one form only: "--output -" ends as an empty
    // output_file with to_standard_output set, just as --stdout does.
    if (options.output_file == "-" || options.output_directory == "-") {
        options.output_file.clear();
        options.output_directory.clear();
        options.to_standard_output = true;
    }
    if (const int pasted = standard_input_usage(options.parts); pasted != kExitOk) {
        return pasted;
    }
    // With neither a file name nor standard output asked for, the parts may belong to any number
    // of sets, so there is nothing to compare.
    if (options.output_file.empty() && !options.to_standard_output) return kExitOk;
    std::string first_prefix;
    for (const std::string& part : options.parts) {
        // Standard input has no file to look up, so its argument serves as its prefix and is
        // compared like that of any other set.
        std::string prefix(kStandardInputArgument);
        if (part != kStandardInputArgument) {
            // Lives to the end of this block, so it covers the lookup but not the complaint about
            // a second set below.
            const ComplaintsUnsaid unsaid;
            // A part that can't be found is told when the join comes to it.
            if (!locate_set(part, prefix)) continue;
        }
        // The first part that can be located sets the prefix, and each later one must match it.
        // Several parts of one set therefore pass, while a part of a second set ends the check
        // with a usage error.
        if (first_prefix.empty()) {
            first_prefix = prefix;
        } else if (prefix != first_prefix) {
            complain(std::string(options.to_standard_output ? "--stdout" : "--output") +
                     " takes one set, but " + escape_for_terminal(part) +
                     " is of another set than " + escape_for_terminal(options.parts.front()));
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace

Command set_up_join(CLI::App& app, Verbosity& verbosity) {
    // The parser keeps references to the fields of this object and writes to them after this
    // function has returned. The callbacks' copies of the pointer keep it alive, so the returned
    // Command must be held at least until parsing is done.
    auto options = std::make_shared<JoinOptions>();
    CLI::App* join =
        app.add_subcommand("join",
                           "Rebuild the file of each set; PART is any part of the set, a directory "
                           "holding exactly one set, or - for the parts' text on standard input");
    join->footer(std::string("The file is rebuilt under a temporary name beside its target and "
                             "renamed into place only when the whole set has been decoded. "
                             "With NAME.sha256 beside the parts it must match it, and takes the "
                             "name it gives unless --output does; without one a note says that "
                             "its content could not be confirmed. With -, standard input holds "
                             "the parts one after another, as pasted or as cat *.txt gives them; "
                             "labels, quote marks ('> ') and blank lines between them are left "
                             "out, and the result says how many parts the text showed.\n") +
                 kExitCodes);
    // footer() replaces the text set before, so the first footer is fetched and put after this
    // paragraph. Without get_footer() the text above and the exit codes would be lost.
    join->footer(
        "With recovery parts beside a set (NAME.r00.txt, ...), lost, damaged and swapped parts "
        "are found by their SHA-256 and rebuilt as the set is joined, in the order the hashes "
        "give, and the result is held to the SHA-256 the recovery parts carry (and takes their "
        "file name where there is no NAME.sha256); a set they can't rebuild gives no file, "
        "and the message names what is lost.\n" +
        join->get_footer());
    join->add_option("PART", options->parts, "A part of each set, a directory, or -")->required();
    auto* directory = join->add_option(
        "-o,--output-dir", options->output_directory,
        "Directory for the rebuilt file, named as textparts names it, made where it is missing "
        "(default: the current one)");
    auto* file = join->add_option("--output", options->output_file, "Write the file here instead");
    auto* to_stdout = join->add_flag("--stdout", options->to_standard_output,
                                     "Write the file to standard output");
    // CLI11 records an exclusion on both options, so these two lines cover all three pairs of
    // --output-dir, --output and --stdout.
    directory->excludes(file)->excludes(to_stdout);
    file->excludes(to_stdout);
    join->add_flag("-f,--force", options->force, "Replace an existing file");
    join->add_flag("--raw", options->raw,
                   "A compressed set (split -z, named NAME_gz) as its .gz, as textparts writes it, "
                   "rather than the file inside; without it, a set named NAME_gz whose data is a "
                   "gzip stream is inflated into the file that stream names, its CRC-32 and "
                   "length checked");
    join->add_flag("-v,--verbose", options->verbose, "Say which directories were made");
    add_verbosity(*join, verbosity);
    return {.app = join,
            .check_usage = [options] { return check_join_usage(*options); },
            .run = [options] { return run_join(*options); }};
}

}  // namespace textparts::cli
