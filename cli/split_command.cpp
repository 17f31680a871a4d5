/*
 * Splits each input file into numbered part files, reading the input twice. The first pass only
 * measures, and the part size and the number of parts follow from it. Then the part names are
 * checked, the input is rewound, and the second pass writes the header and the split text. A
 * failure while writing removes the parts again. run_split takes the files one after another and
 * gathers their exit codes.
 */
#include <filesystem>
#include <memory>

#include "cli/commands.hpp"
#include "cli/core_streams.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "parts/header.hpp"
#include "parts/set_name.hpp"
#include "settings/size_level.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

// Streams the whole input through `feed`; false after a complaint.
template <typename Feed>
bool stream_input(InputFile& input, Chunk& chunk, Feed feed) {
    FileError error;
    for (;;) {
        const std::int64_t got = input.read(chunk, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        if (got == 0) return true;
        // A refusal by `feed` ends the reading with no message from here; in the second pass
        // split_one reports the sink's error.
        if (!feed(Bytes(chunk.data(), static_cast<std::size_t>(got)))) return false;
    }
}

// The part size to use, or 0 after a complaint.
std::int64_t choose_part_size(const std::string& file, const SplitOptions& options,
                              const SetMeasurer& measure) {
    const std::int64_t limit = options.max_parts;
    if (options.size.automatic) {
        // Levels are tried from 0 upward, and the first one whose part count is within the limit
        // wins.
        for (int level = 0; level < kSizeLevels; ++level) {
            const std::int64_t size = part_size_for_level(level);
            if (measure.parts_for(size) <= limit) return size;
        }
    } else if (measure.parts_for(options.size.part_size) <= limit) {
        return options.size.part_size;
    }
    const std::int64_t tried =
        options.size.automatic ? part_size_for_level(kSizeLevels - 1) : options.size.part_size;
    std::string reason = "would need " + std::to_string(measure.parts_for(tried)) + " parts of " +
                         std::to_string(tried) + " characters, more than the limit of " +
                         std::to_string(limit);
    // The smallest size whose multiple of the limit goes past the count.
    const std::int64_t smallest = std::max(kSmallestPartSize, measure.counted() / limit + 1);
    // With 1000 characters counted and a limit of 10, 1000 / 10 + 1 gives 101, and ten parts of
    // 101 hold 1010. The limit is a divisor here, so it must not be 0.
    if (smallest > kLargestPartSize) {
        reason += "; no part size makes it fit";
    } else {
        reason += "; the smallest size that fits is " + std::to_string(smallest) + " (--size " +
                  std::to_string(smallest) + ")";
        for (int level = 0; level < kSizeLevels; ++level) {
            if (part_size_for_level(level) >= smallest) {
                reason += ", the smallest level " + std::to_string(level);
                break;
            }
        }
    }
    complain_about(file, reason);
    return 0;
}

// fs::equivalent compares the files themselves, so another spelling of the path or a link to the
// input is found too. A part that doesn't exist yet counts as free. The check also runs with
// --force, since replacing the input would destroy what the second pass has still to read.
bool names_are_free(const std::string& prefix, std::int64_t parts, const std::string& input) {
    for (int number = 0; number < parts; ++number) {
        const std::string path = part_path(prefix, number);
        std::error_code ignored;
        if (fs::equivalent(path, input, ignored)) {
            complain_about(path, "is the file being split");
            return false;
        }
    }
    return true;
}

bool none_exists(const std::string& prefix, std::int64_t parts) {
    for (int number = 0; number < parts; ++number) {
        const std::string path = part_path(prefix, number);
        if (path_exists(path)) {
            complain_about(path, "exists already (use --force to replace it)");
            return false;
        }
    }
    return true;
}

int split_one(const std::string& file, const SplitOptions& options, Chunk& chunk) {
    InputFile input;
    FileError error;
    if (!input.open(file, error)) {
        complain_about(error.path, error.reason);
        return kExitSetProblem;
    }
    // The input is read twice with a rewind between, which a pipe can't offer.
    if (!input.is_regular()) {
        complain_about(file, "is not a plain file");
        return kExitSetProblem;
    }
    const NameText set_name = set_name_for(fs::path(file).filename().string());
    const HeaderBytes header = make_header(options.set_code, set_name);
    const auto header_length = static_cast<std::int64_t>(header.length);

    // Nothing is written before the whole set is known to fit.
    SetMeasurer measure(header_length);
    if (!stream_input(input, chunk, [&](Bytes bytes) { return measure.feed(bytes); })) {
        return kExitSetProblem;
    }
    (void)measure.finish();
    const std::int64_t part_size = choose_part_size(file, options, measure);
    if (part_size == 0) return kExitSetProblem;
    const std::int64_t parts = measure.parts_for(part_size);

    const std::string prefix = (fs::path(options.output_directory) / set_name.view()).string();
    if (!names_are_free(prefix, parts, file)) return kExitSetProblem;
    if (!options.force && !none_exists(prefix, parts)) return kExitSetProblem;
    if (!input.rewind(error)) {
        complain_about(error.path, error.reason);
        return kExitSetProblem;
    }

    PartFiles sink(prefix, options.force);
    SplitStream split(static_cast<std::int32_t>(part_size), options.max_parts, header_length, sink);
    bool sink_failed = false;
    // The order matters: part 00 must be open before the header goes in, and the header stands
    // before the first split text. The first failure skips the rest.
    const bool streamed = sink.open_first() &&
                          sink.write(Bytes(header.bytes.data(), header.length)) &&
                          stream_input(input, chunk, [&](Bytes bytes) {
                              sink_failed = split.feed(bytes) != SplitOutcome::ok;
                              return !sink_failed;
                          });
    if (!streamed || sink_failed || split.finish() != SplitOutcome::ok || !sink.close()) {
        // The path is empty when the sink itself had no error, as when reading the input failed
        // and stream_input has complained already.
        if (!sink.error().path.empty()) complain_about(sink.error().path, sink.error().reason);
        sink.remove_all();
        return kExitSetProblem;
    }
    if (sink.parts_opened() != parts) {
        // The count and the split disagree: a fault of tparts itself, never a result.
        complain_about(file, "wrote " + std::to_string(sink.parts_opened()) + " parts, not " +
                                 std::to_string(parts) + "; the set is removed");
        sink.remove_all();
        return kExitSetProblem;
    }
    // With --force the set replaces an older one entirely: no part of that one stays behind.
    if (options.force) {
        // A new set of 3 parts removes the numbers 3 to 99. This comes after the new set is closed
        // and counted, so a failed split doesn't get this far. A missing file is no error for
        // fs::remove.
        for (int number = static_cast<int>(parts); number < kMostParts; ++number) {
            std::error_code ignored;
            fs::remove(part_path(prefix, number), ignored);
        }
    }
    return kExitOk;
}

}  // namespace

// One chunk serves all files in turn. A failed file doesn't stop the ones after it, and the last
// failure's code is what remains.
int run_split(const SplitOptions& options) {
    const auto chunk = std::make_unique<Chunk>();
    int exit_code = kExitOk;
    for (const std::string& file : options.files) {
        const int code = split_one(file, options, *chunk);
        if (code != kExitOk) exit_code = code;
    }
    return exit_code;
}

}  // namespace textparts::cli
