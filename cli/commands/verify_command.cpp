/*
 * Checks sets by decoding them in full into a sink that throws the bytes away, and reports each as
 * a line of text, a JSON object or just an exit code. For every set found, verify_set chooses
 * between the plain check and the one that judges files against a recovery manifest; the latter
 * still runs the plain check when the data parts are in place or no manifest can be used. Pasted
 * text on standard input takes a shorter path with no files beside it. Complaints come as faults
 * are found, the result line comes last, and it is flushed before the function returns.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/commands/join_compressed.hpp"
#include "cli/report/json_lines.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/checksum_verdict.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/pasted_input.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/path_status.hpp"
#include "cli/system/standard_output.hpp"
#include "cli/threads/hashing_sink.hpp"

#include "cli/commands/recovery_words.hpp"
#include "cli/set_access/recovery_files.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

// "1 part", "2 parts".
std::string counted(std::uint64_t count, const std::string& noun) {
    // Just appends an "s", so it suits nouns with a regular plural; a count of 0 takes the plural,
    // as in "0 bytes".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The set piped in as pasted text: its own checks only.
int verify_standard_input(const ReadingOptions& options, Chunk& chunk) {
    DiscardingSink discard;
    const auto checking = std::make_unique<Checking>(discard);
    // Refers into `checking`, which therefore has to live as long as the results are being read.
    const SetCheck& check = checking->check;
    PastedInput input(chunk);
    const bool read = check_pasted(input, checking->check) == ScanResult::ok;
    // Complaints come before the quiet test below, so --quiet hides the result line but not the
    // faults.
    complain_pasted(input, check.faults());
    // Both conditions are needed: the input may be read to its end and still have faults, and
    // reading may stop without one.
    if (!read || !check.faults().empty()) return kExitSetProblem;
    if (options.quiet) return kExitOk;
    if (options.json) {
        // A count of 0 or less is shown as null in the JSON. The checksum fields are fixed, as
        // pasted text has no directory in which a checksum file could stand beside it.
        const int count = input.text().part_count();
        print_json_line({{"first_part", std::string(kStandardInputName)},
                         {"set_name", std::string(check.set_name().view())},
                         {"verdict", "sound"},
                         {"parts", count > 0 ? nlohmann::ordered_json(count) : nullptr},
                         {"size", check.decoded_length()},
                         {"checksum_file", nullptr},
                         {"checksum", "none"},
                         {"faults", nlohmann::ordered_json::array()}});
        flush_results();
        return kExitOk;
    }
    print(std::string(kStandardInputName) + ": sound, " + pasted_count_words(input.text()) + ", " +
          counted(static_cast<std::uint64_t>(check.decoded_length()), "byte") + ", " +
          std::string(kPastedVerdict) + "\n");
    flush_results();
    return kExitOk;
}

// Why a compressed set's gzip stream is damaged, once the set was read through; complained
// about. Empty for a sound one, and for a set that is not compressed.
std::string compressed_damage(const SetLocation& set, bool read_through, InflatingSink& inflating) {
    // Where reading stopped early the gzip stream is cut off as well, and finishing it would
    // report damage that says nothing new. The fault that stopped the reading is reported instead.
    if (!read_through) return {};
    (void)inflating.finish();
    if (inflating.damage().empty()) return {};
    std::string reason = "the set's gzip stream is damaged: " + inflating.damage();
    // The stream runs through the whole set, so its damage can't be pinned on one part; the first
    // part stands for the set.
    complain_about(escape_for_terminal(set.part(0)), reason);
    return reason;
}

// What --json says of a verified set.
nlohmann::ordered_json verdict_object(const SetLocation& set, const SetCheck& check,
                                      bool read_through,
                                      const std::optional<std::string>& checksum_file,
                                      const char* checksum, const std::vector<FaultText>& faults,
                                      const nlohmann::ordered_json* recovery) {
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const FaultText& fault : faults) {
        listed.push_back({{"file", fault.file}, {"reason", fault.reason}});
    }
    // A part that could not be read is no fault of the set, but leaves it unknown.
    const char* verdict = !faults.empty() ? "damaged" : (read_through ? "sound" : "unreadable");
    // Part numbers count from 0, so the last part reached plus one is the count: a set read up to
    // part 2 has 3 parts.
    nlohmann::ordered_json object = {{"first_part", set.part(0)},
                                     {"set_name", std::string(check.set_name().view())},
                                     {"verdict", verdict},
                                     {"parts", check.part() + 1},
                                     {"size", check.decoded_length()},
                                     {"checksum_file", path_or_null(checksum_file)},
                                     {"checksum", checksum},
                                     {"faults", listed}};
    // The key is left out, not null, for a set without recovery parts.
    if (recovery != nullptr) object["recovery"] = *recovery;
    return object;
}

// `recovery`: --json's field for the recovery parts beside the set, when there are any.
int verify_one(const SetLocation& set, const ReadingOptions& options, Chunk& chunk,
               const nlohmann::ordered_json* recovery = nullptr) {
    const std::string checksum_name = checksum_path(set.prefix);
    std::optional<ChecksumLine> checksum;
    // False ends the check of this set at once. A set with no checksum file goes on with
    // `checksum` empty, which gives the verdict "none" below.
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    DiscardingSink discard;
    // A compressed set's stream is inflated in memory, its CRC-32 and length checked.
    const Checking* made = nullptr;
    // The inflating sink wants the set's name, which only the check learns from the headers, while
    // the check needs its sinks first. The lambda breaks the circle through `made`, which is null
    // until the check exists, so it must not be called before that.
    InflatingSink inflating(
        discard, false, [&made] { return made->check.set_name().view(); }, {}, set.part(0));
    // Decoded bytes reach the hash first and the inflating sink after it. For a compressed set the
    // SHA-256 is therefore that of the gzip file the set rebuilds, not of the file inside it.
    HashingSink hashing(inflating, checksum.has_value());
    const auto checking = std::make_unique<Checking>(hashing);
    made = checking.get();
    const SetCheck& check = checking->check;
    const bool read_through = check_set(set, checking->check, chunk) == ScanResult::ok;
    // The set's own faults first: they say why the checksum, if any, does not match.
    complain_faults(set, check);
    std::vector<FaultText> faults = fault_texts(set, check.faults());
    const std::string stream_damage = compressed_damage(set, read_through, inflating);
    // Joins the set's own faults, so that damage to the stream makes the set damaged in the JSON
    // and in the exit code, even if every part is sound by itself.
    if (!stream_damage.empty()) faults.push_back({.file = set.part(0), .reason = stream_damage});
    // A provisional word: "matches" is replaced below by "differs" or, where the set could not be
    // read through, by "unchecked".
    const char* checksum_verdict_word = checksum ? "matches" : "none";
    // The hash of a set read only in part could not match, and would add a misleading second
    // fault, so it is compared only after a complete reading.
    if (read_through && checksum) {
        const std::string rebuilt = platform::to_hex(hashing.finish());
        if (rebuilt != checksum->hex_digest) {
            const FaultText differs{.file = checksum_name,
                                    .reason =
                                        "the set does not match: it rebuilds a file "
                                        "whose SHA-256 is " +
                                        rebuilt};
            complain_about(differs.file, differs.reason);
            faults.push_back(differs);
            checksum_verdict_word = "differs";
        }
    }
    if (!read_through && checksum) checksum_verdict_word = "unchecked";
    const bool sound = read_through && faults.empty();
    // JSON gets an object for sound and damaged sets alike. The plain line is printed only for a
    // sound set, since the complaints have already told the rest.
    if (options.json && !options.quiet) {
        nlohmann::ordered_json object =
            verdict_object(set, check, read_through,
                           checksum ? std::optional<std::string>(checksum_name) : std::nullopt,
                           checksum_verdict_word, faults, recovery);
        // Present only for a compressed set; "size" stays the length of the gzip stream itself.
        if (inflating.inflating()) object["original_size"] = inflating.original_bytes();
        print_json_line(object);
    } else if (sound && !options.quiet) {
        print(set.part(0) + ": sound, " +
              counted(static_cast<std::uint64_t>(check.part()) + 1, "part") + ", " +
              counted(static_cast<std::uint64_t>(check.decoded_length()), "byte") + ", " +
              checksum_verdict(checksum.has_value(), checksum_name) +
              (inflating.inflating() ? "; a gzip stream that inflates to " +
                                           counted(inflating.original_bytes(), "byte") +
                                           ", its CRC-32 and length sound"
                                     : "") +
              "\n");
    }
    flush_results();
    return sound ? kExitOk : kExitSetProblem;
}

// A set with recovery parts: each file is judged by its hash against their manifest. A set
// whose data parts all stand under their own names is checked as any other as well.
int verify_with_recovery(const SetLocation& set, const ReadingOptions& options, Chunk& chunk) {
    RecoverySetFiles files;
    // Reads the set's files and judges them; everything below works from that judgement.
    if (!read_recovery_set(set, chunk, files)) return kExitSetProblem;
    const recovery::SetJudgement& judged = files.judged;
    // Without a usable manifest there is nothing to hold the parts against. The plain check still
    // runs so that the user learns the state of the data parts, but its exit code is ignored:
    // unusable recovery parts are a problem by themselves.
    if (!judged.usable()) {
        complain_unreadable_recovery(files);
        const nlohmann::ordered_json object = recovery_object(files, {});
        verify_one(set, options, chunk, &object);
        return kExitSetProblem;
    }
    const std::vector<RecoveryProblem> problems = recovery_problems(files);
    for (const RecoveryProblem& problem : problems) complain_about(problem.file, problem.reason);
    const nlohmann::ordered_json object = recovery_object(files, problems);
    // Two conditions, because a part whose contents are found under a wrong name need not count as
    // lost, yet leaves a "data" problem. Only a set that passes both can be read part after part
    // by verify_one.
    const bool in_place =
        judged.lost.empty() &&
        std::none_of(problems.begin(), problems.end(),
                     [](const RecoveryProblem& p) { return std::string_view(p.kind) == "data"; });
    if (in_place) {
        const int code = verify_one(set, options, chunk, &object);
        if (!options.quiet && !options.json) {
            // This line is headed by the recovery part whose manifest was used, not by the set's
            // first part, which verify_one has already reported on.
            print(escape_for_terminal(
                      files.recovery_paths[static_cast<std::size_t>(judged.manifest_from)]) +
                  ": " + rebuild_summary(files, "run tparts repair") + "\n");
            flush_results();
        }
        // A damaged recovery part fails the command even if the set itself is sound and verify_one
        // returned kExitOk.
        return problems.empty() ? code : kExitSetProblem;
    }
    const std::string summary = rebuild_summary(files, "run tparts repair");
    if (options.json && !options.quiet) {
        // The set is not decoded on this path. Its name, part count and size come from the
        // manifest, the checksum file is at most named and stays "unchecked", and the problems
        // found are listed under "recovery" while "faults" is empty.
        print_json_line({{"first_part", set.part(0)},
                         {"set_name", std::string(judged.manifest.set_name.view())},
                         {"verdict", judged.can_rebuild ? "repairable" : "damaged"},
                         {"parts", judged.manifest.data_parts},
                         {"size", judged.manifest.file_size},
                         {"checksum_file", path_exists(checksum_path(set.prefix))
                                               ? nlohmann::ordered_json(checksum_path(set.prefix))
                                               : nlohmann::ordered_json(nullptr)},
                         {"checksum", "unchecked"},
                         {"faults", nlohmann::ordered_json::array()},
                         {"recovery", object}});
    } else if (!options.quiet) {
        print(set.part(0) + ": " + (judged.can_rebuild ? "repairable, " : "damaged, ") + summary +
              "\n");
    }
    // A set that can be repaired still exits with a problem, as its parts can't be joined as they
    // stand.
    flush_results();
    return kExitSetProblem;
}

int verify_set(const SetLocation& set, const ReadingOptions& options, Chunk& chunk) {
    if (recovery_parts_beside(set)) return verify_with_recovery(set, options, chunk);
    return verify_one(set, options, chunk);
}

}  // namespace

int run_verify(const ReadingOptions& options) {
    // --status: the exit code is the whole answer.
    std::optional<ComplaintsUnsaid> unsaid;
    // An optional, so that the object exists only with --status. It is declared outside the loop
    // over the sets and lives until this function returns, which covers every complaint made on
    // the way.
    if (options.status) unsaid.emplace();
    // A copy, since the caller's options are const; --status implies quiet for everything that
    // reads `shown`.
    ReadingOptions shown = options;
    shown.quiet = options.quiet || options.status;
    return for_each_set_or_input(
        options.arguments, DirectorySets::all,
        [&](const SetLocation& set, Chunk& chunk) { return verify_set(set, shown, chunk); },
        [&](Chunk& chunk) { return verify_standard_input(shown, chunk); });
}

}  // namespace textparts::cli
