#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/commands/split_compressed.hpp"
#include "cli/commands/split_recovery.hpp"
#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/report/progress.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/older_set.hpp"
#include "cli/set_access/part_files.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/output_directory.hpp"
#include "cli/system/paths.hpp"
#include "cli/system/spool.hpp"
#include "cli/system/standard_output.hpp"
#include "cli/threads/background_hash.hpp"
#include "cli/threads/counted_input.hpp"
#include "cli/threads/split_pipeline.hpp"
#include "codec/output_name.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "platform/sha256.hpp"
#include "sets/core_streams.hpp"
#include "sets/file_names.hpp"
#include "sets/fit.hpp"
#include "sets/set_count.hpp"
#include "sets/size_levels.hpp"

namespace textparts::cli {

namespace {

// Streams the whole input into `stream`, read where it asks; `then` sees each piece fed.
// False after a complaint, or once the stream has stopped.
template <typename Stream, typename Then>
bool stream_input(InputFile& input, Stream& stream, Then then) {
    FileError error;
    for (;;) {
        Chunk* space = stream.space();
        if (space == nullptr) return false;
        const std::int64_t got = input.read(*space, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        if (got == 0) return true;
        if (interrupted()) return false;
        const Bytes bytes(space->data(), static_cast<std::size_t>(got));
        if (!stream.feed(bytes) || !then(bytes)) return false;
    }
}

// The part size to use, or 0 after a complaint: the one given, or else one that fits,
// which only a set past the largest part size lacks.
std::int64_t choose_part_size(const std::string& file, const SplitOptions& options,
                              const SetCount& count) {
    const Fit answer = fit(count.counted(), options.max_parts, options.size);
    if (options.fewest_characters && answer.smallest_size > 0) return answer.smallest_size;
    if (!options.fewest_characters && options.size.automatic && automatic_size(answer) > 0) {
        return automatic_size(answer);
    }
    if (answer.part_size > 0) return answer.part_size;
    if (options.fewest_characters || options.size.automatic) {
        complain_about(file, "would need more than " + counted(options.max_parts, "part") +
                                 " even of the largest size, " + std::to_string(kLargestPartSize) +
                                 " characters");
        return 0;
    }
    const std::int64_t tried = options.size.part_size;
    std::string reason = "would need " + std::to_string(answer.parts) + " parts of " +
                         std::to_string(tried) + " characters, more than the limit of " +
                         std::to_string(options.max_parts);
    if (answer.smallest_size == 0) {
        reason += "; no part size makes it fit";
    } else {
        reason += "; the smallest size that fits is " + std::to_string(answer.smallest_size) +
                  " (--size " + std::to_string(answer.smallest_size) + ")";
        if (answer.smallest_level >= 0) {
            reason += ", the smallest level " + std::to_string(answer.smallest_level);
        }
    }
    complain_about(file, reason);
    return 0;
}

// Every name the set will take, checked before the first is written: the reason the first
// one taken can't be, or nothing. A name that leads to the input, by any link, is refused
// even with --force; so is a directory, which no file replaces.
std::optional<FileError> name_taken(const std::vector<std::string>& names,
                                    const platform::FileIdentity& input, bool force) {
    for (const std::string& path : names) {
        if (platform::same_file(system::identity_of(path), input)) {
            return FileError{path, "is the file being split"};
        }
        const system::FileStatus name = system::status_of_name(path);
        if (name.kind == system::FileKind::missing && name.error == ENOENT) continue;
        if (!force) return FileError{path, "exists already (use --force to replace it)"};
        if (name.kind == system::FileKind::directory) {
            return FileError{path, "is a directory, which --force does not replace"};
        }
    }
    return std::nullopt;
}

// Why the input is not what it was when it was opened, or nothing: its size, the bytes the
// split took, or the time of its last change differ.
std::optional<std::string> changed_since(const system::FileStatus& opened, std::int64_t taken,
                                         const system::FileStatus& now) {
    if (taken > opened.size || now.size > opened.size) return "grew while it was split";
    if (taken < opened.size || now.size < opened.size) return "shrank while it was split";
    if (now.modified != opened.modified) return "changed while it was split";
    return std::nullopt;
}

// The names of the first `parts` parts, and of the checksum file when there is one.
std::vector<std::string> names_of(const std::string& prefix, std::int64_t parts, bool checksum) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(parts) + 1);
    for (int number = 0; number < parts; ++number) names.push_back(part_path(prefix, number));
    if (checksum) names.push_back(checksum_path(prefix));
    return names;
}

// The part size, when the size of the file alone shows that its set fits: then the count
// can be left out and the file is read once. 0 when only the count can tell.
std::int64_t size_that_surely_fits(std::int64_t file_size, std::int64_t header_length,
                                   const SplitOptions& options) {
    // The smallest size for a number of parts comes only from the count.
    if (file_size < 0 || options.fewest_characters) return 0;
    // Sizes chosen by themselves take the smallest level that fits, which only the count
    // finds unless it is the smallest of all.
    const std::int64_t size = options.size.automatic ? level_part_size(0) : options.size.part_size;
    return SetCount::most_parts_for(header_length, file_size, size) <= options.max_parts ? size : 0;
}

// The size a size chosen by itself takes for a count of at most `most`: for a file whose
// text comes out as long as its size allows (no runs), the count's own choice.
std::int64_t automatic_size_for(std::int64_t most, const SplitOptions& options) {
    return automatic_size(fit(most, options.max_parts, options.size));
}

// At most this many of the bytes a split hands its parts are not counted by the cut rule:
// the pending character and the end mark that close the text.
constexpr std::int64_t kClosingCharacters = 2;

// Whether a split at the guessed size `guess` is given up, `taken` bytes into the file with
// `text` bytes of parts made (and up to two buffers of text still held by the encoder and
// the squeezer): once even the longest text for the rest would leave the guess too large,
// or, from a sixteenth of the file on, once the text so far, kept up over the rest, would.
// The second gives up early on a file with runs, whose pass is likely to be in vain; a
// split given up counts first, so that either only costs time when it is wrong.
bool guess_fails(std::int64_t text, std::int64_t taken, std::int64_t size, std::int64_t guess,
                 const SplitOptions& options) {
    const std::int64_t made = text + 2 * std::int64_t{kChunkSize};
    const std::int64_t left = std::max<std::int64_t>(size - taken, 0);
    if (automatic_size_for(made + packed::longest_text_for(left), options) < guess) return true;
    if (taken == 0 || taken < size / 16) return false;
    const double per_byte = static_cast<double>(made) / static_cast<double>(taken);
    const auto likely = made + static_cast<std::int64_t>(per_byte * static_cast<double>(left));
    return automatic_size_for(likely, options) < guess;
}

// A split's parts as a dry run sees them: their lengths, and nothing written.
class PartLengths final : public PartSink {
  public:
    PartLengths() { lengths_.reserve(static_cast<std::size_t>(part_format::kMaxParts)); }
    bool write(Bytes bytes) override {
        lengths_.back() += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    bool next_part() override {
        lengths_.push_back(0);
        return true;
    }
    [[nodiscard]] const std::vector<std::int64_t>& lengths() const { return lengths_; }

  private:
    std::vector<std::int64_t> lengths_{0};
};

// The dry run's answer on standard output: each part the split would write with its length
// in characters, the checksum file, and the count against the limit. A name found taken is
// said apart, and the run fails as the split would.
int show_dry_run(InputFile& file, const std::string& shown, const std::string& prefix,
                 std::int64_t part_size, Bytes header, const SplitOptions& options,
                 const std::vector<std::string>& recovery_names) {
    PartLengths lengths;
    SplitPipeline split(
        static_cast<std::int32_t>(part_size), static_cast<std::int32_t>(options.max_parts), header,
        lengths, SplitPipeline::with_threads_if_they_pay(SplitPipeline::Writing::on_own_thread));
    bool read = stream_input(file, split, [](Bytes /*unused*/) { return true; });
    read = split.finish() == SplitOutcome::ok && read;
    if (!read || interrupted()) {
        if (interrupted()) complain_about(shown, "interrupted");
        return kExitSetProblem;
    }
    const std::vector<std::int64_t>& parts = lengths.lengths();
    for (std::size_t number = 0; number < parts.size(); ++number) {
        print(part_path(prefix, static_cast<int>(number)) + "  " + std::to_string(parts[number]) +
              "\n");
    }
    if (options.checksum) print(checksum_path(prefix) + "\n");
    for (const std::string& name : recovery_names) print(name + "\n");
    const std::size_t count = parts.size();
    print(escape_for_terminal(shown) + ": " + std::to_string(count) +
          (count == 1 ? " part" : " parts") + " of " + std::to_string(part_size) +
          " characters, within the limit of " + std::to_string(options.max_parts) +
          "; nothing written (dry run)\n");
    return kExitOk;
}

// The input, opened for the first pass; standard input is copied aside for the second.
struct Input {
    InputFile file;
    std::optional<Spool> spool;
    std::string base_name;
};

// A plain file, or a FIFO or pipe (`<(command)` names one) that is read as standard input
// is, provided something writes into it: else its first read would end at once.
bool open_named_input(const std::string& argument, Input& input, FileError& error) {
    if (!input.file.open(argument, error)) return false;
    if (input.file.is_regular()) return true;
    if (!input.file.is_pipe()) {
        error = {argument, "is not a plain file"};
        return false;
    }
    if (!input.file.pipe_has_writer()) {
        error = {argument, "is a FIFO that nothing writes into (start its writer first)"};
        return false;
    }
    input.spool.emplace();
    return input.spool->open(error);
}

bool open_input(const std::string& argument, const SplitOptions& options, Input& input) {
    FileError error;
    if (argument == "-") {
        input.file.adopt(system::duplicate_standard_input(), "standard input");
        input.base_name = options.name;
        input.spool.emplace();
        if (input.spool->open(error)) return true;
    } else {
        input.base_name =
            options.name.empty() ? from_path(to_path(argument).filename()) : options.name;
        if (open_named_input(argument, input, error)) return true;
    }
    complain_about(error.path, error.reason);
    return false;
}

// What split_once returns for a split at a guessed size given up, with nothing left of it.
constexpr int kSplitAgain = -1;

// `guess`: where only a count could choose the size, split at once at the size the file's
// size points to, and confirm it from the parts made; else (a file with runs) give up and
// split again after a count. Random bytes, such as a compressed file, are then read once.
int split_once(const std::string& argument, const SplitOptions& options, bool guess) {
    Input input;
    if (!open_input(argument, options, input)) return kExitSetProblem;
    const std::string shown = argument == "-" ? "standard input" : argument;
    // -z: the gzip stream is split from here on, as a plain file is.
    std::optional<CompressedInput> compressed;
    if (options.compression != Compression::off) {
        compressed = compress_input(input.file, input.spool, shown, input.base_name, options);
        if (!compressed) return kExitSetProblem;
    }
    const CutSetName cut = set_name_at_characters(input.base_name);
    const NameText& set_name = cut.name;
    // A reader refuses these in the header, since they could lead out of its directory.
    const std::size_t refused = set_name.view().find_first_of("\\:");
    if (refused != std::string_view::npos) {
        complain_about(escape_for_terminal(shown),
                       "the set name " + quoted_name(set_name.view()) + " would hold " +
                           describe_byte(set_name[refused]) +
                           ", which no set name may hold (--name gives another)");
        return kExitSetProblem;
    }
    // What a join of the set would name the file, from its checksum file or its name.
    for (const std::string& name :
         {input.base_name, std::string(output_name_for(set_name.view()).view())}) {
        if (const auto fault = name_fault(name)) {
            complain_about(escape_for_terminal(shown), "the set would rebuild a file named " +
                                                           quoted_name(name) + ", which " + *fault);
            return kExitSetProblem;
        }
    }
    const HeaderBytes header = make_header(options.set_code, set_name);
    const Bytes header_bytes(header.bytes.data(), header.length);
    // A file is held to what it was at its open; standard input's copy can't change.
    const platform::FileIdentity identity = compressed ? compressed->identity
                                            : input.spool
                                                ? platform::FileIdentity{}
                                                : system::identity_of(input.file.descriptor());
    const system::FileStatus opened = system::status_of(input.file.descriptor());

    // Nothing is written before the whole set is known to fit: from the file's size where
    // that shows it, or else by a count over the whole input, which then is read twice.
    const std::string prefix =
        from_path(to_path(options.output_directory) / to_path(set_name.view()));
    const std::int64_t size = input.file.size();
    const auto header_length = static_cast<std::int64_t>(header_bytes.size());
    // Standard input is counted as it is copied aside.
    // A dry run counts, to show the very parts.
    // Recovery parts are coded for the set's exact number of parts, which only the count
    // knows before the first part is written.
    const bool count_first = input.spool || options.dry_run || options.recovery.asked() ||
                             (compressed && compressed->count);
    std::int64_t part_size = count_first ? 0 : size_that_surely_fits(size, header_length, options);
    bool guessed = false;  // a size that only the parts made can confirm
    if (part_size == 0 && guess && !count_first && size >= 0 && options.size.automatic &&
        !options.fewest_characters) {
        // A level only: a size past the levels follows the count to the character.
        const Fit longest =
            fit(longest_count_for(header_length, size), options.max_parts, options.size);
        guessed = longest.smallest_level >= 0;
        if (guessed) part_size = level_part_size(longest.smallest_level);
    }
    // Exact after a count, at most this many without one.
    std::int64_t parts = 0;
    if (part_size > 0) {
        parts = SetCount::most_parts_for(header_length, size, part_size);
        // A name the bound takes in but the set may not need: the count says which it needs.
        if (name_taken(names_of(prefix, parts, options.checksum), identity, options.force)) {
            part_size = 0;
            guessed = false;
        }
    }
    const bool counting = part_size == 0;
    bool blocked = false;  // a dry run's set whose names are taken
    std::unique_ptr<RecoveryWriting> recovery;
    std::vector<std::string> recovery_names;
    std::optional<Progress> progress;
    progress.emplace(shown, size, counting ? 2 : 1);
    if (counting) {
        // The count's buffers go before the writing's come.
        std::optional<CountedInput> counted_input(std::in_place, header_length);
        FileError error;
        const bool read = (compressed && compressed->count) ||
                          stream_input(input.file, *counted_input, [&](Bytes bytes) {
                              progress->advance(static_cast<std::int64_t>(bytes.size()));
                              if (input.spool && !input.spool->write(bytes, error)) {
                                  complain_about(error.path, error.reason);
                                  return false;
                              }
                              return true;
                          });
        if (!read) return kExitSetProblem;
        const SetCount count =
            compressed && compressed->count ? *compressed->count : counted_input->finish();
        counted_input.reset();
        part_size = choose_part_size(shown, options, count);
        if (part_size == 0) return kExitSetProblem;
        parts = count.parts_for(part_size);
        if (options.recovery.asked()) {
            const RecoverySetFacts facts{static_cast<int>(parts),
                                         static_cast<std::uint32_t>(part_size), set_name.view(),
                                         options.set_code, input.base_name};
            recovery = RecoveryWriting::plan(escape_for_terminal(shown), options.recovery, facts);
            if (!recovery) return kExitSetProblem;
            recovery_names = recovery->names(prefix);
        }
        std::vector<std::string> names = names_of(prefix, parts, options.checksum);
        names.insert(names.end(), recovery_names.begin(), recovery_names.end());
        if (const auto taken = name_taken(names, identity, options.force)) {
            if (!options.dry_run) {
                complain_about(taken->path, taken->reason);
                return kExitSetProblem;
            }
            // The dry run shows the parts all the same, and fails as the split would.
            complain_about(taken->path, taken->reason);
            blocked = true;
        }
        const bool rewound =
            input.spool ? input.spool->read_back(input.file, error) : input.file.rewind(error);
        if (!rewound) {
            complain_about(error.path, error.reason);
            return kExitSetProblem;
        }
    }
    if (options.dry_run) {
        progress.reset();
        if (cut.shortened) {
            tell(escape_for_terminal(shown) + ": the set name would be shortened to " +
                 quoted_name(set_name.view()));
        }
        const int shown_code = show_dry_run(input.file, shown, prefix, part_size, header_bytes,
                                            options, recovery_names);
        return blocked ? kExitSetProblem : shown_code;
    }
    // The writing shows how far the encoding has got, which the writing follows closely;
    // after a count, the second half of the way.
    std::int64_t first_pass = counting ? size : 0;
    if (size < 0) {
        progress.emplace(shown, input.file.size());
        first_pass = 0;
    }

    // The checksum is of the very bytes split, taken on a thread of its own as they go by.
    // Recovery parts carry the file's SHA-256 as well.
    std::optional<BackgroundHash> hash;
    if (options.checksum || !recovery_names.empty()) hash.emplace();

    PartFiles sink(prefix, options.force);
    PartSink* parts_sink = &sink;
    if (recovery) {
        recovery->pass_on_to(sink);
        parts_sink = recovery.get();
    }
    bool written = sink.open_first();
    bool guessed_wrong = false;
    std::int64_t taken = 0;
    if (written) {
        try {
            // Without a count, no part goes past the names checked, even for a file that
            // grows meanwhile; its last part would take the rest, and the set is refused.
            const auto part_limit = static_cast<std::int32_t>(counting ? options.max_parts : parts);
            SplitPipeline split(
                static_cast<std::int32_t>(part_size), part_limit, header_bytes, *parts_sink,
                SplitPipeline::with_threads_if_they_pay(SplitPipeline::Writing::on_own_thread));
            const ProgressTicker ticker(*progress, [&] { return first_pass + split.taken(); });
            written = stream_input(input.file, split, [&](Bytes bytes) {
                if (hash) hash->update(bytes);
                guessed_wrong = guessed && guess_fails(split.parts_bytes(), split.taken(), size,
                                                       part_size, options);
                return !guessed_wrong;
            });
            written = written && split.finish() == SplitOutcome::ok;
            taken = split.taken();
            // Where the text comes that close to another size, only a count can tell.
            guessed_wrong =
                guessed_wrong || (guessed && written &&
                                  automatic_size_for(split.parts_bytes() - kClosingCharacters,
                                                     options) != part_size);
        } catch (...) {
            // Such as a thread the system would not start: no part stays behind.
            sink.remove_all();
            throw;
        }
    }
    if (guessed_wrong && !interrupted()) {
        sink.remove_all();
        return kSplitAgain;
    }
    written = written && sink.close();
    platform::Sha256::Digest digest{};
    if (written && hash) digest = hash->finish();
    if (written && options.checksum) {
        const std::string line = format_checksum_line({platform::to_hex(digest), input.base_name});
        written = sink.write_file_beside(
            checksum_path(prefix),
            Bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    }
    if (written && recovery && !interrupted()) {
        written = recovery->write_beside(escape_for_terminal(shown), sink, prefix,
                                         static_cast<std::uint64_t>(taken), digest);
    }
    const std::int64_t parts_written = sink.parts_written();
    const std::optional<std::string> changed =
        input.spool ? std::nullopt
                    : changed_since(opened, taken, system::status_of(input.file.descriptor()));
    if (written && changed) {
        complain_about(shown, *changed + "; the set is removed");
        written = false;
    } else if (written && counting && parts_written != parts) {
        // The count and the split disagree: a fault of tparts itself, or a file changed
        // between the two passes; never a result.
        complain_about(shown,
                       "the split made another number of parts than counted; the set is "
                       "removed");
        written = false;
    } else if (interrupted()) {
        // Whichever thread the interruption cut short, and even once the last part is out.
        complain_about(shown, "interrupted; the parts written are removed");
    } else if (!written && !sink.error().path.empty()) {
        complain_about(sink.error().path, sink.error().reason);
    }
    if (!written || interrupted()) {
        sink.remove_all();
        return kExitSetProblem;
    }
    // With --force the set replaces an older one entirely: what of that one the new set
    // doesn't reach goes too, learnt while its part 00 still stands.
    std::vector<std::string> leftovers =
        options.force ? older_set_leftovers(prefix, set_name, static_cast<int>(parts_written),
                                            options.checksum, identity)
                      : std::vector<std::string>{};
    if (options.force) {
        const std::vector<std::string> older =
            older_recovery_parts(prefix, set_name.view(), static_cast<int>(recovery_names.size()));
        leftovers.insert(leftovers.end(), older.begin(), older.end());
    }
    if (interrupted()) {
        complain_about(shown, "interrupted; the parts written are removed");
        sink.remove_all();
        return kExitSetProblem;
    }
    if (!sink.commit()) {
        complain_about(sink.error().path, sink.error().reason);
        return kExitSetProblem;
    }
    for (const std::string& path : leftovers) (void)system::remove_file(path);
    if (recovery) tell(escape_for_terminal(shown) + ": " + recovery->summary());
    if (cut.shortened) {
        tell(escape_for_terminal(shown) + ": the set name was shortened to " +
             quoted_name(set_name.view()));
    }
    return kExitOk;
}

int split_one(const std::string& argument, const SplitOptions& options) {
    const int status = split_once(argument, options, true);
    if (status != kSplitAgain) return status;
    // -z has already found that the file is split as it is: it is not compressed again.
    SplitOptions again = options;
    again.compression = Compression::off;
    return split_once(argument, again, false);
}

// The base name an argument gives its set: --name's, or the file's own.
std::string base_name_of(const std::string& argument, const SplitOptions& options) {
    return argument == "-" || !options.name.empty() ? options.name
                                                    : from_path(to_path(argument).filename());
}

// Set names compared as the file system compares the parts' names.
std::string as_compared(std::string_view name) {
    std::string compared(name);
#ifdef _WIN32
    for (char& c : compared) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return compared;
}

// False after a complaint when two arguments make one set, whose parts the second split
// would take for its own (or, with --force, replace).
bool sets_are_apart(const SplitOptions& options) {
    std::map<std::string, const std::string*> first_of;
    for (const std::string& argument : options.files) {
        const NameText set_name = set_name_at_characters(base_name_of(argument, options)).name;
        const auto [at, added] = first_of.emplace(as_compared(set_name.view()), &argument);
        if (added) continue;
        const auto shown = [](const std::string& file) {
            return escape_for_terminal(file == "-" ? "standard input" : file);
        };
        complain("both " + shown(*at->second) + " and " + shown(argument) + " make the set " +
                 quoted_name(set_name.view()) + ": split them one at a time" +
                 (options.name.empty() ? " or use --name" : ""));
        return false;
    }
    return true;
}

}  // namespace

int run_split(const SplitOptions& options) {
    if (!sets_are_apart(options)) return kExitUsage;
    // A dry run makes no directory either; the names it shows are looked for all the same.
    if (!options.dry_run && !make_output_directory(options.output_directory, options.verbose)) {
        return kExitSetProblem;
    }
    // Each split reads into the buffers of its own threads.
    return for_each_argument(options.files, [&](const std::string& file, Chunk& /*unused*/) {
        return split_one(file, options);
    });
}

}  // namespace textparts::cli
