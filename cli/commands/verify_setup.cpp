/*
 * Builds the verify subcommand and ties it to run_verify. The parser and both returned callbacks
 * share one ReadingOptions on the heap, while Verbosity belongs to the caller and has to outlive
 * the Command. The usage check runs first: it may set quiet, which the run then copies into the
 * options.
 */
#include <CLI/CLI.hpp>

#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/set_access/pasted_input.hpp"

namespace textparts::cli {

Command set_up_verify(CLI::App& app, Verbosity& verbosity) {
    auto options = std::make_shared<ReadingOptions>();
    CLI::App* verify = add_reading_command(
        app, "verify",
        "Check every part of each set, that its text is exactly what the encoder writes and, "
        "with NAME.sha256 beside the parts, the rebuilt file's SHA-256 (the result says when "
        "there is none); writes nothing",
        *options);
    // The argument is built before the footer is replaced, so the text that add_reading_command
    // set is kept after this paragraph.
    verify->footer(
        "With recovery parts beside a set (NAME.r00.txt, ...), every data part is judged by "
        "its SHA-256 against the manifest they carry: each one missing, damaged, cut short, "
        "swapped, duplicated or of another set is named, the recovery parts are checked, and "
        "the result says how many lost parts they can rebuild (with R recovery parts carrying "
        "P parity streams, I of them intact: any P - (R - I)) and whether tparts repair can "
        "mend the set; the exit code is 1 whenever anything is wrong, even where it can.\n" +
        verify->get_footer());
    verify->add_flag("--status", options->status,
                     "Show nothing, errors included: the exit code alone says whether every "
                     "set is sound");
    add_verbosity(*verify, verbosity);
    return {.app = verify,
            .check_usage =
                [options, &verbosity] {
                    // No progress line either.
                    if (options->status) verbosity.quiet = true;
                    return standard_input_usage(options->arguments);
                },
            .run =
                [options, &verbosity] {
                    // Copied only now, because the value is final only after parsing and the usage
                    // check.
                    options->quiet = verbosity.quiet;
                    return run_verify(*options);
                }};
}

}  // namespace textparts::cli
