/*
 * Builds the split subcommand and turns its command line into the options that run_split takes.
 * Validators judge single values while the line is parsed; check_split_usage then judges what
 * depends on several options together, and writes the parsed size, recovery choice, compression
 * and part limit into the options. All of it works on one shared SplitLine, which the parser fills
 * through references and the returned callbacks keep alive. The usage check has to come before the
 * run, because until then size and recovery are still plain text.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

#include "cli/commands/commands.hpp"
#include "cli/commands/setup.hpp"
#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "parts/part_format.hpp"
#include "sets/size_levels.hpp"

namespace textparts::cli {

namespace {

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
        // The separator goes before every size but the first, so the list neither begins nor ends
        // with a comma. The levels count from 0, which is why the help names kSizeLevels - 1 as
        // the last one.
        levels += (levels.empty() ? "" : ", ") + std::to_string(size);
    }
    return "Characters per part (every part but the last holds exactly this many, the first one "
           "header included): auto (default: the smallest level whose set fits the part limit, and "
           "past the last level the smallest size that does), "
           "a level 0-" +
           std::to_string(kSizeLevels - 1) + " (" + levels +
           "), or a number of characters with an optional unit, k or K (thousand), m or M "
           "(million), G (billion), KiB, MiB or GiB (powers of 1024), like 20k, 1.4M or 2MiB. "
           "The smallest size is " +
           std::to_string(kSmallestPartSize) + ", one more than the longest header.";
}

// The rule with numbers: if R = 10 recovery parts carry P = 7 streams and all are intact, up to 7
// lost parts are rebuilt. With only I = 8 intact it is 7 - (10 - 8) = 5, and with I = 3 it is
// max(0, 7 - 7) = 0.
constexpr const char* kRecoveryHelp =
    "Write N recovery parts NAME.r00.txt, NAME.r01.txt, ... beside the parts (1-100), or N% of "
    "the number of parts, rounded up and at least 2 (1%-1000%); each is text like the parts and "
    "no longer than the part size. R recovery parts of S characters carry P = floor(R * C / S) "
    "parity streams, C being the parity bytes one holds, about 3S/4 (so P is about 3R/4; split "
    "says it): with I of the R intact, any L lost or damaged parts are rebuilt whenever "
    "L <= max(0, P - (R - I)). A set name with a space takes none.";

constexpr const char* kCompressHelp =
    "Split the gzip stream of FILE (its name and modification time in the gzip header) as "
    "the set of FILE.gz, which any reader joins into a .gz that gunzip opens and tparts join "
    "restores to FILE; where the stream would not be at least 5% smaller than FILE, say so and "
    "split FILE as it is, unless --compress=always. -z1 (fastest) to -z9 (smallest) choose the "
    "level (default 6)";

// Follows CLI11's convention for validators: an empty string accepts the value, anything else is
// the message of the refusal. The parsed choice is dropped here; check_split_usage parses the
// accepted text again into the options.
std::string validate_recovery(std::string& text) {
    RecoveryChoice choice;
    const auto refused = parse_recovery(text, choice);
    return refused ? *refused : std::string();
}

// Judges a size the user gave, by the same convention. The default "auto" does not pass through
// here, since CLI11 runs validators on given values; it is first parsed in check_split_usage.
std::string validate_size(std::string& text) {
    SizeChoice choice;
    const auto refused = parse_size(text, choice);
    return refused ? *refused : std::string();
}

// Leaves the set code's bytes in place of the argument.
std::string decode_code(std::string& text) {
    // The string is both input and output. The option registers this with transform, not check, so
    // that CLI11 stores the changed string; with check the option would keep the escapes as typed.
    const auto refused = decode_set_code(text, text);
    return refused ? *refused : std::string();
}

// The split's options as parsed, with the size still as given.
struct SplitLine {
    SplitOptions options;
    std::string size_text = "auto";
    std::string recovery_text;               // --recovery as given, empty when not
    int aimed_parts = 0;                     // --parts, 0 when not given
    std::vector<std::string> compress_text;  // each -z as given: "true" alone, or its =WHEN
    int compress_level = 0;                  // -z1 to -z9, 0 when not given
};

// What only the whole line shows: standard input needs its name, and a name must be one.
int check_split_usage(SplitLine& line) {
    SplitOptions& options = line.options;
    // A "-" anywhere among the files counts, not just a lone one, so a line that mixes files with
    // standard input needs --name too.
    const bool reads_input =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (reads_input && options.name.empty()) {
        complain("split -: standard input needs --name NAME, the file name it stands for");
        return kExitUsage;
    }
    // Elsewhere '-' names standard output, which can't hold the files of a set.
    if (options.output_directory == "-") {
        complain("split -o -: a set is files, and standard output is none: name a directory");
        return kExitUsage;
    }
    // An empty name means that --name was not given, so only a non-empty one is judged.
    if (const auto fault = options.name.empty() ? std::nullopt : name_fault(options.name)) {
        complain("--name: " + quoted_name(options.name) + " is not a file name: it " + *fault);
        return kExitUsage;
    }
    (void)parse_size(line.size_text, options.size);
    // The results are dropped because the validators have already accepted these same strings.
    // Without --recovery the text is empty and options.recovery keeps its initial value.
    if (!line.recovery_text.empty()) (void)parse_recovery(line.recovery_text, options.recovery);
    // The strongest request wins, whatever the order: auto only raises compression from off and
    // never lowers always. So "-z --compress=always -z" goes from if_it_shrinks to always and
    // stays there.
    for (const std::string& when : line.compress_text) {
        if (when == "always") {
            options.compression = Compression::always;
        } else if (when == "true" || when == "auto") {
            if (options.compression == Compression::off) {
                options.compression = Compression::if_it_shrinks;
            }
        } else {
            complain("--compress=" + when + ": takes auto (the default) or always");
            return kExitUsage;
        }
    }
    // Has to follow the loop above, which decides whether compression is on. A line with -z9 gives
    // both -z and the level 9 and passes; -9 by itself leaves compression off and is refused with
    // the hint to write -z9.
    if (line.compress_level > 0) {
        if (options.compression == Compression::off) {
            complain("-" + std::to_string(line.compress_level) +
                     ": a compression level goes with -z, as -z" +
                     std::to_string(line.compress_level));
            return kExitUsage;
        }
        options.compression_level = line.compress_level;
    }
    // Aiming for N parts is a limit of N together with the wish for the smallest size that keeps
    // within it. Nothing the user gave is overwritten, as --parts excludes both --max-parts and
    // --size.
    if (line.aimed_parts > 0) {
        options.max_parts = line.aimed_parts;
        options.fewest_characters = true;
    }
    return kExitOk;
}

}  // namespace

Command set_up_split(CLI::App& app, Verbosity& verbosity) {
    // On the heap and shared, because CLI11 keeps references to these fields and fills them after
    // this function has returned. The callbacks that capture `line` by value keep it alive; a
    // local SplitLine would be gone by the time of parsing.
    auto line = std::make_shared<SplitLine>();
    SplitOptions& options = line->options;
    CLI::App* split = app.add_subcommand(
        "split", "Turn each FILE into a set of part files NAME00.txt, NAME01.txt, ...");
    split->footer(std::string("Nothing is written unless the whole set fits; existing files "
                              "are not replaced without --force, and a split that fails "
                              "removes the parts it wrote.\n") +
                  kExitCodes);
    split->add_option("FILE", options.files, "Files to split; - reads standard input (with --name)")
        ->required();
    split->add_option("--name", options.name,
                      "The file name the input stands for: it names the set and the file a "
                      "join rebuilds (needed for standard input, -)");
    split->add_option("-o,--output-dir", options.output_directory,
                      "Directory for the part files (default: the current one), made with "
                      "the directories above it where missing");
    split->add_flag("-v,--verbose", options.verbose, "Say which directories were made");
    split->add_flag("--dry-run", options.dry_run,
                    "Show the parts the split would write (names and characters) and whether "
                    "they fit, and write nothing (the file is read to count them)");
    // The check leaves the text as given. The pointer is kept, like that of --max-parts, so that
    // --parts can exclude it below.
    auto* size = split->add_option("-s,--size", line->size_text, size_help())
                     ->check(CLI::Validator(validate_size, "SIZE"));
    auto* max_parts = split
                          ->add_option("-n,--max-parts", options.max_parts,
                                       "Most parts a set may have (default and largest: 100); "
                                       "auto takes the smallest level within it")
                          ->check(CLI::Range(1, part_format::kMaxParts));
    // Declared after the two options it excludes, since it needs their pointers. CLI11 itself
    // refuses a line that has --parts with either of them, before check_split_usage is called.
    split
        ->add_option("--parts", line->aimed_parts,
                     "Aim for N parts: split at the smallest size in characters that gives at "
                     "most N (1-100), found by reading the file once more")
        ->check(CLI::Range(1, part_format::kMaxParts))
        ->excludes(size)
        ->excludes(max_parts);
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
    // The lambda refers to the options inside the shared line, not to a copy, so it changes what
    // run_split later reads. It runs only when the flag is given.
    auto* no_checksum = split->add_flag_callback(
        "--no-checksum", [&options] { options.checksum = false; },
        "Write no NAME.sha256: join and verify can then confirm only that the set is sound, "
        "not that its parts are the file's, in their order");
    // Giving both flags is a usage error, so neither has to take precedence over the other.
    checksum->excludes(no_checksum);
    split->add_option("--recovery", line->recovery_text, kRecoveryHelp)
        ->check(CLI::Validator(validate_recovery, "N|N%"));
    split->add_flag("-z,--compress", line->compress_text, kCompressHelp);
    // -z1 ... -z9 are -z with one of these.
    for (int level = gzip::kLowestLevel; level <= gzip::kHighestLevel; ++level) {
        // The level is captured by value, so each of the flags stores its own number after the
        // loop variable is gone. The empty group keeps them out of the help, where --compress
        // already describes them.
        split
            ->add_flag_callback(
                "-" + std::to_string(level), [line, level] { line->compress_level = level; }, "")
            ->group("");
    }
    add_verbosity(*split, verbosity);
    // Both callbacks share the line: check_usage completes the options in it, and run then reads
    // the same object.
    return {.app = split,
            .check_usage = [line] { return check_split_usage(*line); },
            .run = [line] { return run_split(line->options); }};
}

}  // namespace textparts::cli
