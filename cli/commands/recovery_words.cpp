/*
 * Puts the judgement of a set with recovery parts into words, as a list of problems, a one-line
 * summary, a JSON object and complaints. recovery_problems() comes before recovery_object(), which
 * takes its list. Reasons are sentences for people and states are single words, both chosen from
 * the same verdicts. Paths and set names go through escape_for_terminal on their way into any of
 * these, the JSON included. Only complain_unreadable_recovery() reports anything itself; the
 * others return what they make.
 */
#include "cli/commands/recovery_words.hpp"

#include <algorithm>

#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/part_path.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

using recovery::DataVerdict;
using recovery::RecoveryVerdict;

// Adds a plain "s" for every count but one: "0 data parts", "1 data part", "2 data parts". The
// noun must be one that takes it.
std::string counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

const char* part_fault_words(recovery::RecoveryPartReader::Fault fault) {
    using Fault = recovery::RecoveryPartReader::Fault;
    // There is no default case, so a compiler that warns about switches can point out a fault
    // added later. The return after the switch covers a value outside the enumeration.
    switch (fault) {
        case Fault::none:
            return "reads clean";
        case Fault::magic:
            return "does not begin as a recovery part (ZQWR)";
        case Fault::text:
            return "its text is damaged";
        case Fault::truncated:
            return "it is cut short";
        case Fault::version:
            return "it is of a version this tparts does not know";
        case Fault::manifest:
            return "its manifest is damaged";
        case Fault::index:
            return "its number is not one of its set's";
        case Fault::length:
            return "it holds more than its set gives it";
        case Fault::checksum:
            return "its CRC-32 does not match";
        case Fault::trailing:
            return "it has characters after its end";
    }
    return "it is damaged";
}

std::string data_reason(const RecoverySetFiles& files, std::size_t f) {
    // files.data and files.judged.data run in parallel, one entry per file found. judged.part is
    // the part the file's hash shows it to hold, seen.named the number its name gives; the reasons
    // below set one against the other.
    const recovery::DataJudged& judged = files.judged.data[f];
    const recovery::DataFileSeen& seen = files.data[f];
    const std::string holds = "part " + part_number_text(judged.part);
    switch (judged.verdict) {
        case DataVerdict::intact:
            return "intact";
        case DataVerdict::swapped:
            return "holds " + holds + " by its hash, not the part its name gives";
        case DataVerdict::duplicate:
            return "another copy of " + holds + ", which " +
                   escape_for_terminal(files.holder_of(judged.part)) + " holds";
        case DataVerdict::damaged:
            // A number past the set's last part: a stray, not a damaged part.
            if (seen.named >= files.judged.manifest.data_parts) {
                return "not a part of the set, which has " +
                       counted(static_cast<std::size_t>(files.judged.manifest.data_parts),
                               "data part") +
                       ": its hash is that of none of them";
            }
            return "damaged: its hash is that of no part of the set";
        // The length expected comes from the layout, which is read without a test here, so this
        // verdict may be given only where there is one.
        case DataVerdict::truncated:
            return "cut short: " + std::to_string(seen.characters) + " characters where part " +
                   part_number_text(seen.named) + " has " +
                   std::to_string(files.judged.layout->data_length(seen.named));
        case DataVerdict::foreign:
            return "a part of another set (" + escape_for_terminal(seen.set_name.view()) + ")";
    }
    return "damaged";
}

const char* data_state(DataVerdict verdict) {
    // These words go out as the "state" field of the JSON, so programs may depend on them;
    // data_reason() has the longer text for the same verdicts.
    switch (verdict) {
        case DataVerdict::intact:
            return "intact";
        case DataVerdict::swapped:
            return "swapped";
        case DataVerdict::duplicate:
            return "duplicate";
        case DataVerdict::damaged:
            return "damaged";
        case DataVerdict::truncated:
            return "truncated";
        case DataVerdict::foreign:
            return "foreign";
    }
    return "damaged";
}

bool named_file_for(const std::vector<int>& named, int number) {
    // Looks at the names only: a file counts even when what it holds is damaged or is another
    // part.
    for (const int n : named) {
        if (n == number) return true;
    }
    return false;
}

}  // namespace

std::vector<RecoveryProblem> recovery_problems(const RecoverySetFiles& files) {
    const recovery::SetJudgement& judged = files.judged;
    std::vector<RecoveryProblem> problems;
    std::vector<int> data_named;
    for (const auto& seen : files.data) data_named.push_back(seen.named);
    for (const int part : judged.lost) {
        // A lost part whose file is there is left to the next loop, which gives that file's own
        // fault. With parts 0 and 3 lost and only a file named as 3 present, 0 is told as missing
        // here and 3 by its verdict below, so neither is told twice.
        if (named_file_for(data_named, part)) continue;
        problems.push_back({escape_for_terminal(part_path(files.prefix, part)), "missing", "data",
                            "missing", part});
    }
    for (std::size_t f = 0; f < files.data.size(); ++f) {
        const recovery::DataJudged& verdict = judged.data[f];
        if (verdict.verdict == DataVerdict::intact) continue;
        // The part the file holds goes first; where the hash matched none, part is negative and
        // the number in the name stands in for it.
        problems.push_back({escape_for_terminal(files.data_paths[f]), data_reason(files, f), "data",
                            data_state(verdict.verdict),
                            verdict.part >= 0 ? verdict.part : files.data[f].named});
    }
    std::vector<int> recovery_named;
    for (const auto& seen : files.recovery) recovery_named.push_back(seen.named);
    for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
        const int number = static_cast<int>(r);
        // The same rule as for data parts: "missing" is said only where no intact file holds the
        // number and no file is named for it.
        if (judged.recovery_holder[r] >= 0 || named_file_for(recovery_named, number)) continue;
        problems.push_back({escape_for_terminal(recovery_part_file_name(files.prefix, number)),
                            "missing", "recovery", "missing", number});
    }
    for (std::size_t f = 0; f < files.recovery.size(); ++f) {
        const recovery::RecoveryJudged& verdict = judged.recovery[f];
        const recovery::RecoveryFileSeen& seen = files.recovery[f];
        std::string reason;
        const char* state = "damaged";
        switch (verdict.verdict) {
            case RecoveryVerdict::intact:
                // This continue goes on to the next file. An intact part under another number's
                // name falls through to be listed as swapped, although its content is used.
                if (seen.index == seen.named) continue;
                reason = "is recovery part " + part_number_text(seen.index) +
                         ", not the one its name gives (taken as it is)";
                state = "swapped";
                break;
            case RecoveryVerdict::damaged:
                reason = std::string("damaged recovery part: ") + part_fault_words(seen.fault);
                break;
            case RecoveryVerdict::disagrees:
                // manifest_from is the index of the recovery file whose manifest the set is judged
                // by, so the message can name the file this one differs from.
                reason = "a recovery part of another set: its manifest differs from " +
                         escape_for_terminal(
                             files.recovery_paths[static_cast<std::size_t>(judged.manifest_from)]);
                state = "foreign";
                break;
            case RecoveryVerdict::duplicate:
                reason = "another copy of recovery part " + part_number_text(seen.index);
                state = "duplicate";
                break;
        }
        problems.push_back({escape_for_terminal(files.recovery_paths[f]), reason, "recovery", state,
                            verdict.index >= 0 ? verdict.index : seen.named});
    }
    return problems;
}

std::string rebuild_summary(const RecoverySetFiles& files, const char* next_step) {
    const recovery::SetJudgement& judged = files.judged;
    // The layout is read without a test, so call this only once judged.usable() is true, as repair
    // does.
    const int r = judged.layout->recovery_parts();
    std::string text = judged.lost.empty()
                           ? std::string("no data part lost or damaged")
                           : counted(judged.lost.size(), "data part") + " lost or damaged";
    const auto swapped = static_cast<std::size_t>(std::count_if(
        judged.data.begin(), judged.data.end(),
        [](const recovery::DataJudged& d) { return d.verdict == DataVerdict::swapped; }));
    if (swapped > 0) {
        text += ", " + counted(swapped, "file") +
                " under another part's name (join takes each as its hash says)";
    }
    // With 2 parts lost, 3 of 3 recovery parts intact and a guarantee of 3, the line is "2 data
    // parts lost or damaged; 3 of 3 recovery parts intact, which can rebuild up to 3", followed by
    // the next step.
    text += "; " + std::to_string(judged.intact_recovery) + " of " + std::to_string(r) +
            " recovery parts intact, which can rebuild up to " + std::to_string(judged.guarantee);
    // next_step is used only when something is lost and can be rebuilt, so a caller that knows
    // otherwise may pass an empty string.
    if (judged.lost.empty()) return text;
    if (judged.can_rebuild) return text + ": " + next_step;
    return text + ": the set can't be rebuilt (" + lost_part_names(files) + ")";
}

std::string lost_part_names(const RecoverySetFiles& files) {
    std::string names;
    for (const int part : files.judged.lost) {
        if (!names.empty()) names += ", ";
        names += escape_for_terminal(part_path(files.prefix, part));
    }
    return names;
}

nlohmann::ordered_json recovery_object(const RecoverySetFiles& files,
                                       const std::vector<RecoveryProblem>& problems) {
    const recovery::SetJudgement& judged = files.judged;
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const RecoveryProblem& problem : problems) {
        listed.push_back({{"file", problem.file},
                          {"kind", problem.kind},
                          {"state", problem.state},
                          {"part", problem.part >= 0 ? nlohmann::ordered_json(problem.part)
                                                     : nlohmann::ordered_json(nullptr)},
                          {"reason", problem.reason}});
    }
    // Without a usable manifest neither the layout nor manifest_from can be read, so the fields
    // get fixed values. data_parts is left out, and recovery_parts counts the files found instead
    // of the number the layout gives.
    if (!judged.usable()) {
        return {{"manifest", nullptr}, {"recovery_parts", files.recovery.size()},
                {"intact", 0},         {"lost", nlohmann::ordered_json::array()},
                {"rebuilds_up_to", 0}, {"repairable", false},
                {"problems", listed}};
    }
    return {{"manifest", escape_for_terminal(
                             files.recovery_paths[static_cast<std::size_t>(judged.manifest_from)])},
            {"data_parts", judged.layout->data_parts()},
            {"recovery_parts", judged.layout->recovery_parts()},
            {"intact", judged.intact_recovery},
            {"lost", judged.lost},
            {"rebuilds_up_to", judged.guarantee},
            {"repairable", judged.can_rebuild},
            {"problems", listed}};
}

void complain_unreadable_recovery(const RecoverySetFiles& files) {
    // The verdicts are not looked at, and each file is called damaged. Called for a set with a
    // readable recovery part, it would say "damaged recovery part: reads clean".
    for (std::size_t f = 0; f < files.recovery.size(); ++f) {
        complain_about(
            escape_for_terminal(files.recovery_paths[f]),
            std::string("damaged recovery part: ") + part_fault_words(files.recovery[f].fault));
    }
}

}  // namespace textparts::cli
