/*
 * Rebuilds the lost data parts of each set from its recovery parts, then makes the lost recovery
 * parts again from the data parts. repair_set() reads and judges the set, leaves early when there
 * is nothing to do or too much is lost, and checks all targets before it writes the first. Data
 * parts come first, because the recovery parts are made from the full data. Each file is written
 * through an OutputFile that has been told which files hold intact parts. A failure ends the work
 * on that set, and parts already committed stay where they are.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/commands/recovery_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/recovery_files.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/output_file.hpp"
#include "cli/system/path_status.hpp"
#include "cli/system/paths.hpp"
#include "platform/sha256.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

// Where a repair writes: the set's own directory, or -o DIR, under the set's names.
std::string target_prefix(const std::string& prefix, const RepairOptions& options) {
    if (options.output_directory.empty()) return prefix;
    // Only the last component of the prefix is kept: "in/report" with -o out gives "out/report".
    return from_path(to_path(options.output_directory) / to_path(prefix).filename());
}

// A file the repair must never replace: one that holds an intact part of the set.
struct Keeper {
    // A reference, so the RecoverySetFiles must outlive the Keeper.
    const RecoverySetFiles& files;

    // The intact part `path` holds, if any.
    [[nodiscard]] std::optional<std::string> holds(const std::string& path) const {
        // Files are compared by identity and not by the text of their paths, so a target is
        // recognised even when the two paths are spelled differently.
        const platform::FileIdentity target = system::identity_of(path);
        const recovery::SetJudgement& judged = files.judged;
        for (std::size_t p = 0; p < judged.holder.size(); ++p) {
            const int f = judged.holder[p];
            // A negative holder means that no file holds the part intact, so there is nothing to
            // protect.
            if (f >= 0 &&
                platform::same_file(
                    system::identity_of(files.data_paths[static_cast<std::size_t>(f)]), target)) {
                return "part " + part_number_text(static_cast<int>(p));
            }
        }
        for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
            const int f = judged.recovery_holder[r];
            if (f >= 0 &&
                platform::same_file(
                    system::identity_of(files.recovery_paths[static_cast<std::size_t>(f)]),
                    target)) {
                return "recovery part " + part_number_text(static_cast<int>(r));
            }
        }
        return std::nullopt;
    }
    // Upholds the same rule as holds(), but at the time of writing: targets_free() looks once
    // before the first write, while this arms each output file and so has to be called before its
    // open().
    void keep_all(OutputFile& file) const {
        for (const int f : files.judged.holder) {
            if (f < 0) continue;
            const std::string& path = files.data_paths[static_cast<std::size_t>(f)];
            file.keep(system::identity_of(path), "the intact part " + path);
        }
        for (const int f : files.judged.recovery_holder) {
            if (f < 0) continue;
            const std::string& path = files.recovery_paths[static_cast<std::size_t>(f)];
            file.keep(system::identity_of(path), "the intact recovery part " + path);
        }
    }
};

// Whether every target may be written: an intact file is never replaced, another only with
// --force. Complains of each that may not.
bool targets_free(const std::vector<std::string>& targets, const Keeper& keeper, bool force) {
    // The loop goes on after a refusal, so one run names every target that stands in the way.
    bool free = true;
    for (const std::string& target : targets) {
        if (!path_exists(target)) continue;
        // Asked before force is looked at, so --force can't lift the protection of an intact part.
        if (const auto held = keeper.holds(target)) {
            complain_about(escape_for_terminal(target),
                           "holds " + *held +
                               ", intact, so it is not replaced; rename it or "
                               "repair into another directory with -o");
            free = false;
        } else if (!force) {
            complain_about(escape_for_terminal(target),
                           "exists and is damaged; --force replaces it with the rebuilt part");
            free = false;
        }
    }
    return free;
}

int repair_set(const SetLocation& set, const RepairOptions& options, Chunk& chunk) {
    if (!recovery_parts_beside(set)) {
        complain_about(escape_for_terminal(set.part(0)),
                       "no recovery parts beside it (" +
                           escape_for_terminal(recovery_part_file_name(set.prefix, 0)) +
                           ", ...), so nothing can be rebuilt");
        return kExitSetProblem;
    }
    RecoverySetFiles files;
    if (!read_recovery_set(set, chunk, files)) return kExitSetProblem;
    const recovery::SetJudgement& judged = files.judged;
    if (!judged.usable()) {
        complain_unreadable_recovery(files);
        complain_about(escape_for_terminal(set.part(0)),
                       "no recovery part reads clean; nothing was written");
        return kExitSetProblem;
    }
    const std::vector<RecoveryProblem> problems = recovery_problems(files);
    // Both kinds must be whole: a set with all its data parts but a damaged recovery part still
    // has work to do. Problems can remain even here, such as two files with their names exchanged,
    // and they make the exit code a failure although no part is lost.
    if (judged.lost.empty() && judged.intact_recovery == judged.layout->recovery_parts()) {
        // Swapped or extra files are the user's to sort out: the parts all stand somewhere.
        for (const RecoveryProblem& problem : problems)
            complain_about(problem.file, problem.reason);
        tell(escape_for_terminal(set.part(0)) + ": nothing to rebuild: every part is intact" +
             (problems.empty() ? "" : " (see above for files not under their own names)"));
        return problems.empty() ? kExitOk : kExitSetProblem;
    }
    if (!judged.can_rebuild) {
        for (const RecoveryProblem& problem : problems)
            complain_about(problem.file, problem.reason);
        // The next step is left empty because the summary does not get to it for a set that can't
        // be rebuilt.
        complain_about(escape_for_terminal(set.part(0)),
                       rebuild_summary(files, "") + "; nothing was written");
        return kExitSetProblem;
    }
    const std::string prefix = target_prefix(set.prefix, options);
    std::vector<int> lost_recovery;
    // No intact holder means lost, whether the recovery file is missing, damaged or of another
    // set.
    for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
        if (judged.recovery_holder[r] < 0) lost_recovery.push_back(static_cast<int>(r));
    }
    // All names are gathered first so that one refusal stops the repair before anything is
    // written. With data part 3 and recovery part 1 lost, the list holds those two files under the
    // target prefix.
    std::vector<std::string> targets;
    for (const int part : judged.lost) targets.push_back(part_path(prefix, part));
    for (const int r : lost_recovery) targets.push_back(recovery_part_file_name(prefix, r));
    const Keeper keeper{files};
    if (!targets_free(targets, keeper, options.force)) return kExitSetProblem;

    // The file of each data part once it is rebuilt: for the recovery parts made again.
    std::vector<std::string> part_files(static_cast<std::size_t>(judged.manifest.data_parts));
    // Taken from the holders and not from the names, so a swapped part is read from the file that
    // really has it. The entries of lost parts are of use only after write_part has replaced them.
    for (std::size_t p = 0; p < part_files.size(); ++p)
        part_files[p] = files.holder_of(static_cast<int>(p));
    const auto write_part = [&](int part, std::span<const std::uint8_t> characters) {
        platform::Sha256 hash;
        hash.update(characters.data(), characters.size());
        // Compared before an output file is opened, so bytes with the wrong hash never touch the
        // target.
        if (hash.finish() != judged.manifest.part_sha256[static_cast<std::size_t>(part)]) {
            complain_about(escape_for_terminal(part_path(prefix, part)),
                           "rebuilt, but not to the SHA-256 the recovery parts give it; not "
                           "written");
            return false;
        }
        OutputFile file;
        keeper.keep_all(file);
        const std::string target = part_path(prefix, part);
        // The calls stop at the first failure, so commit() is reached only after a full write, and
        // error() tells of the step that failed.
        if (!file.open(target, options.force) ||
            !file.write(Bytes(characters.data(), characters.size())) || !file.commit()) {
            complain_about(escape_for_terminal(file.error().path), file.error().reason);
            file.discard();
            return false;
        }
        // Recorded only after the commit, so that making the recovery parts again reads the
        // rebuilt file.
        part_files[static_cast<std::size_t>(part)] = target;
        tell(escape_for_terminal(target) + ": rebuilt from the recovery parts");
        return true;
    };
    if (!judged.lost.empty() && !rebuild_lost_parts(files, chunk, kRebuildBudget, write_part)) {
        return kExitSetProblem;
    }
    // Kept outside the two callbacks because they share it: the first opens the file and lends it
    // out as a sink, the second commits it. It has to stay alive between the two calls.
    std::unique_ptr<OutputFile> recovery_file;
    const bool remade =
        lost_recovery.empty() ||
        remake_recovery_parts(
            files, part_files, chunk, kRebuildBudget, lost_recovery,
            [&](int r) -> ByteSink* {
                // Each recovery part gets a fresh OutputFile, and with it the list of files to
                // keep has to be given again.
                recovery_file = std::make_unique<OutputFile>();
                keeper.keep_all(*recovery_file);
                if (recovery_file->open(recovery_part_file_name(prefix, r), options.force)) {
                    return recovery_file.get();
                }
                complain_about(escape_for_terminal(recovery_file->error().path),
                               recovery_file->error().reason);
                return nullptr;
            },
            [&](int r) {
                if (!recovery_file->commit()) {
                    complain_about(escape_for_terminal(recovery_file->error().path),
                                   recovery_file->error().reason);
                    recovery_file->discard();
                    return false;
                }
                tell(escape_for_terminal(recovery_part_file_name(prefix, r)) +
                     ": made again from the data parts");
                return true;
            });
    if (!remade) {
        // Drops a file that was opened but not committed when the work failed in between. The
        // pointer is null when the failure came before any file was opened.
        if (recovery_file) recovery_file->discard();
        return kExitSetProblem;
    }
    return kExitOk;
}

}  // namespace

int run_repair(const RepairOptions& options) {
    // Checked once before any set is read, so an unusable directory fails the whole command at the
    // start. An empty one means that each set is repaired in its own directory.
    if (!options.output_directory.empty() && !output_directory_usable(options.output_directory)) {
        return kExitSetProblem;
    }
    return for_each_set(
        options.arguments, DirectorySets::all,
        [&](const SetLocation& set, Chunk& chunk) { return repair_set(set, options, chunk); });
}

}  // namespace textparts::cli
