#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/commands/join_compressed.hpp"
#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/checksum_verdict.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/pasted_input.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/output_directory.hpp"
#include "cli/system/output_file.hpp"
#include "cli/system/path_status.hpp"
#include "cli/system/paths.hpp"
#include "cli/threads/background_checked_text.hpp"
#include "cli/threads/background_writer.hpp"
#include "cli/threads/hashing_sink.hpp"
#include "codec/output_name.hpp"
#include "parts/part_format.hpp"
#include "sets/file_names.hpp"

#include <algorithm>
#include <filesystem>
#include <span>

#include "cli/commands/recovery_words.hpp"
#include "cli/set_access/recovery_files.hpp"
#include "platform/sha256.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

// The set check of the join: as verify's, with the packed text decoded and matched on a
// thread of its own where the output allows (BackgroundCheckedText).
struct JoinChecking {
    explicit JoinChecking(ByteSink& sink) : output{sink} {}
    DecodedBytes output;
    CheckedDecoding<DecodedBytes> decoding{output};
    BackgroundCheckedText text{decoding};
    SetCheck check{text};
};

// The rebuilt file, opened once the header has told its name. It learns every file the join
// reads, which it never replaces.
class JoinTarget : public ByteSink, public SetWatcher {
  public:
    JoinTarget(const JoinOptions& options, std::string restored_name, std::string first_part)
        : options_(options),
          restored_name_(std::move(restored_name)),
          first_part_(std::move(first_part)) {}

    void set_check(JoinChecking& checking) { checking_ = &checking; }
    bool write(Bytes bytes) override { return open() && output_->write(bytes); }

    void opened(int number, const platform::FileIdentity& part, const std::string& path) override {
        file_.keep(part, "the part " + path);
        checking_->text.set_part(number);
    }
    // The text is decoded on a thread of its own where a thread writes the output as well:
    // the decoding then writes, and a write that can block for good stays on this thread.
    bool header_read() override {
        // A compressed set's file is named by its gzip header, read with the first bytes.
        if (may_be_compressed(set_name(), options_.raw)) return true;
        if (!open()) return false;
        if (writer_) checking_->text.start();
        return true;
    }

    // Opens the output when the header is complete, even before any byte comes.
    bool open() {
        if (opened_) return !failed_;
        opened_ = true;
        if (options_.to_standard_output) {
            file_.use_standard_output();
            return true;
        }
        std::string target = options_.output_file;
        if (target.empty()) {
            // The checksum file's name is checked as it is read.
            if (restored_name_.empty()) {
                const std::string name(output_name_for(checking_->check.set_name().view()).view());
                if (const auto fault = name_fault(name)) {
                    name_error_ = {first_part_, "the set's name gives the file name " +
                                                    quoted_name(name) + ", which " + *fault +
                                                    " (--output names another)"};
                    failed_ = true;
                    return false;
                }
                restored_name_ = name;
            }
            target = from_path(to_path(options_.output_directory) / to_path(restored_name_));
        }
        failed_ = !file_.open(target, options_.force);
        if (!failed_) write_on_own_thread();
        return !failed_;
    }
    // Waits for every write handed over; false when one failed, which the file's error()
    // then tells.
    bool finish_writing() {
        const bool written = !writer_ || writer_->finish();
        stop_writing();
        return written;
    }
    // The writing thread ends without writing what is still queued; the file is the
    // caller's again, error() included.
    void stop_writing() {
        writer_.reset();
        output_ = &file_;
    }
    OutputFile& file() { return file_; }
    [[nodiscard]] std::string_view set_name() const { return checking_->check.set_name().view(); }
    void restore_as(const std::string& name) { restored_name_ = name; }
    // Why the output could not be opened or written.
    [[nodiscard]] const FileError& error() const {
        return name_error_.path.empty() ? file_.error() : name_error_;
    }
    [[nodiscard]] bool failed() const { return failed_; }

  private:
    // A plain file's writes never block for good, so a thread of their own may take them
    // while the caller's thread decodes, and the caller's thread still takes interruptions.
    // A FIFO, a device or standard output is written where the signal lands.
    void write_on_own_thread() {
        if (file_.direct() || system::processors_to_run_on() <= 1) return;
        try {
            output_ = &writer_.emplace(file_);
        } catch (const std::system_error&) {
            // No thread to be had: the caller's thread writes.
        }
    }

    const JoinOptions& options_;
    std::string restored_name_;
    std::string first_part_;
    FileError name_error_;
    JoinChecking* checking_ = nullptr;
    OutputFile file_;
    // After the file: the thread that writes into it ends first.
    std::optional<BackgroundWriter> writer_;
    ByteSink* output_ = &file_;
    bool opened_ = false;
    bool failed_ = false;
};

// The faults of a check whose text was decoded on its own thread and found damaged there:
// as the check that decodes inline finds them, which stops at the damage, where the match
// of the text that follows is of no account.
void damage_found_apart(std::vector<SetFault>& faults, const BackgroundCheckedText& text) {
    std::erase_if(faults, [](const SetFault& fault) {
        return fault.kind == SetFault::Kind::not_encoder_text;
    });
    // Damage behind a grown part follows from it.
    if (grown_part(faults).value_or(text.damaged_part() + 1) <= text.damaged_part()) return;
    faults.push_back(SetFault{.kind = SetFault::Kind::damaged_text, .part = text.damaged_part()});
}

// Where a join's file went, once it got so far: its name, and whether it was written
// directly (standard output, a FIFO, a device), where nothing can be taken back.
struct Rebuilding {
    std::string shown;
    bool direct = false;
};

Rebuilding rebuilding_of(const JoinOptions& options, JoinTarget& target) {
    return {options.to_standard_output ? "standard output"
                                       : escape_for_terminal(target.file().target()),
            options.to_standard_output || target.file().direct()};
}

// The SHA-256 the recovery parts carry for the rebuilt file, and its name, which stand in for
// NAME.sha256 where there is none; `shown` is the recovery part they come from.
struct ManifestDigest {
    ChecksumLine line;
    std::string shown;
};

// What a join of a set's parts is given beside them: the prefix whose NAME.sha256 counts
// (the set's own, where the parts read are rebuilt ones elsewhere), the recovery parts'
// digest, and the set as named, whose files are never the output.
struct JoinExtras {
    std::string checksum_prefix;
    std::optional<ManifestDigest> manifest;
    const SetLocation* named_set = nullptr;
};

// Joins `set`; `rebuilding` learns where its file went.
int join_set(const SetLocation& set, const JoinOptions& options, Chunk& chunk,
             Rebuilding& rebuilding, const JoinExtras& extras) {
    const std::string checksum_name =
        checksum_path(extras.checksum_prefix.empty() ? set.prefix : extras.checksum_prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    std::string restored_name = checksum ? checksum->file_name : std::string();
    if (!checksum && extras.manifest) restored_name = extras.manifest->line.file_name;
    JoinTarget target(options, restored_name, set.part(0));
    // The files of the set as they are named now, so that an output that is one of them is
    // refused before anything is read; each part is kept again as it is opened.
    if (checksum) {
        target.file().keep(system::identity_of(checksum_name),
                           "the checksum file " + checksum_name);
    }
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::string part = set.part(number);
        target.file().keep(system::identity_of(part), "the part " + part);
        if (extras.named_set != nullptr) {
            const std::string named = extras.named_set->part(number);
            target.file().keep(system::identity_of(named), "the part " + named);
        }
    }
    InflatingSink inflating(
        target, options.raw, [&target] { return target.set_name(); },
        [&target](const std::string& name) { target.restore_as(name); }, set.part(0));
    HashingSink hashing(inflating, checksum.has_value() || extras.manifest.has_value());
    const auto checking = std::make_unique<JoinChecking>(hashing);
    const SetCheck& check = checking->check;
    target.set_check(*checking);
    // The set is checked as verify checks it, in the same pass: whatever verify refuses
    // gives no file, though its bytes have been written by the time the last check is made.
    const ScanResult result = check_set(set, checking->check, chunk, &target);
    rebuilding = rebuilding_of(options, target);
    // The decoding's thread has ended with the check, unless the reading stopped early.
    checking->text.stop();
    if (result == ScanResult::ok && inflating.finish() && target.open() &&
        target.finish_writing()) {
        std::vector<SetFault> faults = check.faults();
        if (checking->text.found_damage()) damage_found_apart(faults, checking->text);
        // The set's own faults first: they say why the checksum, if any, does not match.
        complain_faults(set, faults);
        bool sound = faults.empty();
        if (!inflating.damage().empty()) {
            complain_about(escape_for_terminal(set.part(0)),
                           "the set's gzip stream is damaged: " + inflating.damage() +
                               " (--raw writes the .gz as it is)");
            sound = false;
        }
        if (checksum || extras.manifest) {
            const std::string rebuilt = platform::to_hex(hashing.finish());
            if (checksum && rebuilt != checksum->hex_digest) {
                complain_about(checksum_name,
                               "the rebuilt file does not match: its SHA-256 is " + rebuilt);
                sound = false;
            }
            if (extras.manifest && rebuilt != extras.manifest->line.hex_digest) {
                complain_about(extras.manifest->shown,
                               "the rebuilt file does not match the SHA-256 this recovery part "
                               "gives it: its SHA-256 is " +
                                   rebuilt);
                sound = false;
            }
        }
        if (!sound) {
            target.file().discard();
            return kExitSetProblem;
        }
        if (target.file().commit()) {
            // The target's name may come from the set or its checksum file.
            std::string result_line =
                escape_for_terminal(target.file().target()) + ": " +
                (checksum || !extras.manifest
                     ? checksum_verdict(checksum.has_value(), checksum_name)
                     : "matches the SHA-256 that " + extras.manifest->shown + " gives it");
            // Without the checksum file the name is the set's shortened one.
            if (!checksum && !extras.manifest && options.output_file.empty() &&
                !options.to_standard_output && !inflating.inflating()) {
                result_line += " (it would also bring back the file's original name)";
            }
            if (inflating.inflating()) {
                // A .gz split the plain way looks the same: say how to have the .gz itself.
                result_line +=
                    "; inflated from the set's gzip stream, its CRC-32 and length sound "
                    "(--raw gives the .gz as it stands)";
            }
            tell(result_line);
            return kExitOk;
        }
    }
    target.stop_writing();
    if (result == ScanResult::set_problem) complain_faults(set, check);
    const FileError& error = target.error();
    // An interruption is told once: the writing thread may have come upon it too, after a
    // read of the parts had stopped on it.
    const bool told_already = result == ScanResult::set_problem && interrupted();
    if (result != ScanResult::set_problem || target.failed() ||
        (!error.path.empty() && !told_already)) {
        complain_about(escape_for_terminal(error.path), error.reason);
    }
    target.file().discard();
    return kExitSetProblem;
}

// A private directory for the rebuilt parts a join reads, removed with what was put in it.
class RebuiltPartsDirectory {
  public:
    RebuiltPartsDirectory() {
        std::string made;
        if (system::create_private_directory(made)) path_ = made;
    }
    ~RebuiltPartsDirectory() {
        for (const std::string& file : files_) system::remove_file(file);
        std::error_code ignored;
        if (!path_.empty()) fs::remove(to_path(path_), ignored);
    }
    RebuiltPartsDirectory(const RebuiltPartsDirectory&) = delete;
    RebuiltPartsDirectory& operator=(const RebuiltPartsDirectory&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Writes `characters` as `name` in it; false when that failed (complained about).
    bool write(const std::string& name, std::span<const std::uint8_t> characters) {
        OutputFile file;
        const std::string target = from_path(to_path(path_) / to_path(name));
        if (!file.open(target, false) || !file.write(Bytes(characters.data(), characters.size())) ||
            !file.commit()) {
            complain_about(escape_for_terminal(file.error().path), file.error().reason);
            file.discard();
            return false;
        }
        files_.push_back(target);
        return true;
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

// A set with recovery parts beside it. Where every data part stands under its own name it
// is joined as any other, its file held to the recovery parts' SHA-256 as well; otherwise
// the lost parts are rebuilt (checked against their SHA-256) and the set joined in the order
// the hashes give.
int join_with_recovery(const SetLocation& set, const JoinOptions& options, Chunk& chunk,
                       Rebuilding& rebuilding) {
    RecoverySetFiles files;
    if (!read_recovery_set(set, chunk, files)) return kExitSetProblem;
    const recovery::SetJudgement& judged = files.judged;
    if (!judged.usable()) {
        complain_unreadable_recovery(files);
        return join_set(set, options, chunk, rebuilding, {});
    }
    JoinExtras extras;
    extras.manifest = ManifestDigest{
        {platform::to_hex(judged.manifest.file_sha256),
         std::string(judged.manifest.file_name.view())},
        escape_for_terminal(files.recovery_paths[static_cast<std::size_t>(judged.manifest_from)])};
    if (name_fault(extras.manifest->line.file_name)) extras.manifest->line.file_name.clear();
    const auto in_place = [&] {
        for (std::size_t p = 0; p < judged.holder.size(); ++p) {
            const int f = judged.holder[p];
            if (f < 0 || files.data[static_cast<std::size_t>(f)].named != static_cast<int>(p)) {
                return false;
            }
        }
        return std::all_of(judged.data.begin(), judged.data.end(), [](const auto& d) {
            return d.verdict == recovery::DataVerdict::intact;
        });
    };
    if (in_place()) return join_set(set, options, chunk, rebuilding, extras);
    for (const RecoveryProblem& problem : recovery_problems(files)) {
        complain_about(problem.file, problem.reason);
    }
    if (!judged.can_rebuild) {
        complain_about(escape_for_terminal(set.part(0)),
                       rebuild_summary(files, "") + "; nothing was written");
        return kExitSetProblem;
    }
    RebuiltPartsDirectory directory;
    if (directory.path().empty()) {
        complain_about(escape_for_terminal(set.part(0)),
                       "no private directory for the rebuilt parts could be made");
        return kExitSetProblem;
    }
    const std::string base = from_path(to_path(set.prefix).filename());
    SetLocation rebuilt{.prefix = from_path(to_path(directory.path()) / to_path(base))};
    for (std::size_t p = 0; p < judged.holder.size(); ++p) {
        rebuilt.named[p] = files.holder_of(static_cast<int>(p));
    }
    std::vector<std::string> told;
    const bool made = rebuild_lost_parts(
        files, chunk, kRebuildBudget, [&](int part, std::span<const std::uint8_t> characters) {
            platform::Sha256 hash;
            hash.update(characters.data(), characters.size());
            if (hash.finish() != judged.manifest.part_sha256[static_cast<std::size_t>(part)]) {
                complain_about(escape_for_terminal(part_path(set.prefix, part)),
                               "rebuilt, but not to the SHA-256 the recovery parts give it");
                return false;
            }
            told.push_back(escape_for_terminal(part_path(set.prefix, part)));
            return directory.write(part_file_name(base, part), characters);
        });
    if (!made) return kExitSetProblem;
    for (const std::string& part : told) tell(part + ": rebuilt from the recovery parts");
    for (std::size_t p = 0; p < judged.holder.size(); ++p) {
        const int f = judged.holder[p];
        if (f >= 0 && files.data[static_cast<std::size_t>(f)].named != static_cast<int>(p)) {
            tell(escape_for_terminal(files.data_paths[static_cast<std::size_t>(f)]) +
                 ": taken as part " + part_number_text(static_cast<int>(p)) + ", by its hash");
        }
    }
    extras.checksum_prefix = set.prefix;
    extras.named_set = &set;
    return join_set(rebuilt, options, chunk, rebuilding, extras);
}

int join_named_set(const SetLocation& set, const JoinOptions& options, Chunk& chunk,
                   Rebuilding& rebuilding) {
    if (recovery_parts_beside(set)) return join_with_recovery(set, options, chunk, rebuilding);
    return join_set(set, options, chunk, rebuilding, {});
}

// Runs `join(rebuilding)`, the join of what `named` names. An interruption is told in one
// line, for the file it cut short, in place of whatever the reads and writes it broke had to
// say.
template <typename Join>
int told_once(const std::string& named, Join join) {
    std::optional<ComplaintsKept> kept(std::in_place);
    Rebuilding rebuilding;
    const int code = join(rebuilding);
    // A file made whole before the interruption stays, and is told.
    if (code == kExitOk || !interrupted()) {
        kept->say();
        return code;
    }
    kept.reset();
    if (rebuilding.shown.empty()) {
        complain_about(escape_for_terminal(named), "interrupted; nothing was written");
    } else {
        complain_about(rebuilding.shown, rebuilding.direct
                                             ? "interrupted; only part of the file went there"
                                             : "interrupted; the partly rebuilt file is removed");
    }
    return kExitSetProblem;
}

// What the join learns as it reads standard input: the header's end opens the output, and
// each part's number goes to the decoding, which names the part it finds damaged.
class PastedWatcher : public SetWatcher {
  public:
    PastedWatcher(JoinTarget& target, BackgroundCheckedText& text) : target_(target), text_(text) {}
    bool header_read() override { return target_.header_read(); }
    void opened(int number, const platform::FileIdentity& /*part*/,
                const std::string& /*path*/) override {
        text_.set_part(number);
    }

  private:
    JoinTarget& target_;
    BackgroundCheckedText& text_;
};

// The set piped in as pasted text: the same checks, a set's own only, since no checksum file
// comes with it.
int join_standard_input(const JoinOptions& options, Chunk& chunk, Rebuilding& rebuilding) {
    JoinTarget target(options, std::string(), std::string(kStandardInputName));
    InflatingSink inflating(
        target, options.raw, [&target] { return target.set_name(); },
        [&target](const std::string& name) { target.restore_as(name); },
        std::string(kStandardInputName));
    HashingSink hashing(inflating, false);
    const auto checking = std::make_unique<JoinChecking>(hashing);
    const SetCheck& check = checking->check;
    target.set_check(*checking);
    PastedWatcher watcher(target, checking->text);
    PastedInput input(chunk, &watcher);
    // A file given as standard input is read, so it is never the output.
    target.file().keep(input.identity(), std::string(kStandardInputName));
    const ScanResult result = check_pasted(input, checking->check, &watcher);
    rebuilding = rebuilding_of(options, target);
    checking->text.stop();
    if (result == ScanResult::ok && inflating.finish() && target.open() &&
        target.finish_writing()) {
        std::vector<SetFault> faults = check.faults();
        if (checking->text.found_damage()) damage_found_apart(faults, checking->text);
        complain_pasted(input, faults);
        if (!inflating.damage().empty()) {
            complain(std::string(kStandardInputName) + ": the set's gzip stream is damaged: " +
                     inflating.damage() + " (--raw writes the .gz as it is)");
        }
        if (!faults.empty() || !inflating.damage().empty()) {
            target.file().discard();
            return kExitSetProblem;
        }
        if (target.file().commit()) {
            tell(escape_for_terminal(target.file().target()) + ": joined from " +
                 std::string(kStandardInputName) + ", " + pasted_count_words(input.text()) + ", " +
                 std::string(kPastedVerdict));
            return kExitOk;
        }
    }
    target.stop_writing();
    if (result == ScanResult::set_problem) complain_pasted(input, check.faults());
    const FileError& error = target.error();
    const bool told_already = result == ScanResult::set_problem && interrupted();
    if (result != ScanResult::set_problem || target.failed() ||
        (!error.path.empty() && !told_already)) {
        complain_about(escape_for_terminal(error.path), error.reason);
    }
    target.file().discard();
    return kExitSetProblem;
}

}  // namespace

int run_join(const JoinOptions& options) {
    const bool into_directory = options.output_file.empty() && !options.to_standard_output;
    // -o names a directory, made as mkdir -p makes it.
    if (into_directory && !make_output_directory(options.output_directory, options.verbose)) {
        return kExitSetProblem;
    }
    return for_each_set_or_input(
        options.parts, DirectorySets::one,
        [&](const SetLocation& set, Chunk& chunk) {
            return told_once(set.part(0), [&](Rebuilding& rebuilding) {
                return join_named_set(set, options, chunk, rebuilding);
            });
        },
        [&](Chunk& chunk) {
            return told_once(std::string(kStandardInputName), [&](Rebuilding& rebuilding) {
                return join_standard_input(options, chunk, rebuilding);
            });
        });
}

}  // namespace textparts::cli
