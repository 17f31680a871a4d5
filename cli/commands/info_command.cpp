/*
 * Describes each named set as key and value lines or as one JSON object, after reading it to its
 * end. A set on disk is scanned through a decoder whose output is inflated when the set is
 * compressed and then discarded, which yields the sizes and the name of the file inside. A set on
 * standard input goes through the set check instead. No description is printed before the set's
 * checks have passed, so a failing set gives only its exit code and any complaints.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/commands/info_recovery.hpp"
#include "cli/commands/join_compressed.hpp"
#include "cli/report/json_lines.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/pasted_input.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/standard_output.hpp"
#include "codec/checked_decoding.hpp"
#include "codec/output_name.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

void print_line(const std::string& key, const std::string& value) {
    print(key + ": " + value + "\n");
}

// The packed text on its way to the decoding, counted.
class CountedText : public CheckedTextSink {
  public:
    explicit CountedText(CheckedTextSink& next) : next_(next) {}
    bool write(OutBuffer& text) override {
        // Counted before the call, since the next sink gets the buffer itself by reference and may
        // change `held`.
        written_ += text.held;
        return next_.write(text);
    }
    bool finish() override { return next_.finish(); }
    [[nodiscard]] bool damaged() const override { return next_.damaged(); }
    [[nodiscard]] std::optional<TextMismatch> mismatch() const override { return next_.mismatch(); }
    [[nodiscard]] std::int64_t decoded_length() const override { return next_.decoded_length(); }
    [[nodiscard]] std::int64_t written() const { return written_; }

  private:
    CheckedTextSink& next_;
    std::int64_t written_ = 0;
};

// The set piped in as pasted text, read through the set check: a text whose parts can't be
// told apart is only known once it is read whole.
int info_standard_input(const ReadingOptions& options, Chunk& chunk) {
    // Each member is built on the one declared before it, so this order has to stay. The text runs
    // the other way: from the check through the counter and the decoding to the output that is
    // thrown away.
    struct Reading {
        DiscardingSink discard;
        DecodedBytes output{discard};
        CheckedDecoding<DecodedBytes> decoding{output};
        CountedText counted{decoding};
        SetCheck check{counted};
    };
    const auto reading = std::make_unique<Reading>();
    const SetCheck& check = reading->check;
    PastedInput input(chunk);
    const bool read = check_pasted(input, reading->check) == ScanResult::ok;
    // Called whether or not the read succeeded. A text that was read whole can still have faults,
    // and either one fails the set.
    complain_pasted(input, check.faults());
    if (!read || !check.faults().empty()) return kExitSetProblem;
    // A count that is not above 0 means the number of parts is not known from the text. The JSON
    // then gives null, and the lines give words in place of the number.
    const int count = input.text().part_count();
    const std::string joins_to(output_name_for(check.set_name().view()).view());
    // Quiet leaves only after every check, so the exit code is the same as when the results are
    // shown.
    if (options.quiet) return kExitOk;
    if (options.json) {
        print_json_line({{"first_part", std::string(kStandardInputName)},
                         {"set_name", std::string(check.set_name().view())},
                         {"set_code", shown_set_code(check.set_code())},
                         {"parts", count > 0 ? nlohmann::ordered_json(count) : nullptr},
                         {"characters", input.text().characters()},
                         {"packed_text", reading->counted.written()},
                         {"joins_to", joins_to},
                         {"checksum_file", nullptr},
                         {"rebuilt_size", check.decoded_length()}});
        return kExitOk;
    }
    print_line("first part", std::string(kStandardInputName));
    print_line("set name", escape_for_terminal(check.set_name().view()));
    print_line("set code", shown_set_code(check.set_code()));
    print_line("parts", count > 0 ? std::to_string(count) : pasted_count_words(input.text()));
    print_line("characters", std::to_string(input.text().characters()));
    print_line("packed text", std::to_string(reading->counted.written()));
    print_line("joins to", escape_for_terminal(joins_to));
    print_line("checksum file", "none");
    print_line("rebuilt size", std::to_string(check.decoded_length()));
    return kExitOk;
}

int info_one(const SetLocation& set, const ReadingOptions& options, Chunk& chunk) {
    DiscardingSink discard;
    // A compressed set: the file inside, its name and size, from the stream inflated.
    const JoinStream* reading = nullptr;
    std::string inside;
    // The sink and the stream need each other: the stream writes into the sink, and the sink asks
    // the stream for the set name. The stream does not exist yet, so the callback goes through a
    // pointer, which has to be filled before the name is asked for.
    InflatingSink inflating(
        discard, false, [&reading] { return reading->set_name().view(); },
        [&inside](const std::string& name) { inside = name; }, set.part(0));
    JoinStream stream(inflating);
    // Must come before scan_set, which sends the first bytes through the stream and so may reach
    // the name callback.
    reading = &stream;
    SetScan scan;
    if (scan_set(set, stream, chunk, scan) != ScanResult::ok) return kExitSetProblem;
    (void)inflating.finish();
    // A check of its own: the parts can scan clean and still carry a gzip stream that does not
    // inflate.
    if (!inflating.damage().empty()) {
        complain_about(escape_for_terminal(set.part(0)),
                       "the set's gzip stream is damaged: " + inflating.damage());
        return kExitSetProblem;
    }
    // The checksum file, when there is one, gives join the file's original name.
    const std::string checksum_name = checksum_path(set.prefix);
    std::optional<ChecksumLine> checksum;
    // No checksum file is fine and leaves `checksum` empty. One that can't be read or is malformed
    // fails the whole set, though the parts themselves scanned well.
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    const std::string joins_raw =
        checksum ? checksum->file_name
                 : std::string(output_name_for(stream.set_name().view()).view());
    // Compressed here takes both: the sink inflated, and it reported a name for the file inside.
    // That name is then what join makes, while `joins_raw` is the name of the gzip stream itself.
    const bool compressed = inflating.inflating() && !inside.empty();
    const std::string joins_to = compressed ? inside : joins_raw;
    // Parts are numbered from 0, so a last part of 4 means 5 parts. The recovery manifests are
    // held against this number. What is found here is only reported: damaged recovery parts don't
    // change the exit code.
    const std::optional<RecoveryReport> recovery = look_at_recovery_parts(
        set.prefix, {stream.set_name().view(), stream.set_code(), scan.last_part + 1}, chunk);
    if (options.quiet) return kExitOk;
    if (options.json) {
        // The JSON takes the names as they are; only the lines further down escape them for a
        // terminal.
        nlohmann::ordered_json object(
            {{"first_part", set.part(0)},
             {"set_name", std::string(stream.set_name().view())},
             {"set_code", shown_set_code(stream.set_code())},
             {"parts", scan.last_part + 1},
             {"characters", scan.part_bytes},
             {"packed_text", stream.packed_length()},
             {"joins_to", joins_to},
             {"checksum_file", checksum ? nlohmann::ordered_json(checksum_name) : nullptr},
             {"rebuilt_size", stream.decoded_length()}});
        // These keys are left out when they don't apply, unlike checksum_file, which is there in
        // every object and null without a file.
        if (compressed) {
            object["compressed"] = {{"raw_joins_to", joins_raw},
                                    {"original_size", inflating.original_bytes()}};
        }
        if (recovery) object["recovery"] = recovery_json(*recovery);
        print_json_line(object);
        return kExitOk;
    }
    print_line("first part", set.part(0));
    // The names come from the header: shown escaped, as in a message.
    print_line("set name", escape_for_terminal(stream.set_name().view()));
    print_line("set code", shown_set_code(stream.set_code()));
    print_line("parts", std::to_string(scan.last_part + 1));
    print_line("characters", std::to_string(scan.part_bytes));
    print_line("packed text", std::to_string(stream.packed_length()));
    print_line("joins to", escape_for_terminal(joins_to));
    print_line("checksum file", checksum ? checksum_name : "none");
    print_line("rebuilt size", std::to_string(stream.decoded_length()));
    // For a compressed set the rebuilt size above is that of the gzip stream, so the size of the
    // file inside has to come from the inflating sink.
    if (compressed) {
        print_line("compressed", "a gzip stream of " + std::to_string(stream.decoded_length()) +
                                     " bytes, which join --raw writes as " +
                                     escape_for_terminal(joins_raw));
        print_line("original size", std::to_string(inflating.original_bytes()));
    }
    if (recovery) print(recovery_lines(*recovery));
    return kExitOk;
}

}  // namespace

int run_info(const ReadingOptions& given) {
    // A copy, since the arguments are rewritten before the sets are located.
    ReadingOptions options = given;
    // A recovery part named alone stands for its set.
    for (std::string& argument : options.arguments) argument = set_of_recovery_part(argument);
    bool first = true;
    // A blank line between the descriptions of two sets.
    const auto between = [&] {
        // The exchange clears `first` at the first call, so the first set gets no blank line above
        // it and each later one does.
        if (!options.json && !options.quiet && !std::exchange(first, false)) print("\n");
    };
    // Both callbacks share `between`, so standard input takes its place among the sets when the
    // blank lines are put in.
    const int exit_code = for_each_set_or_input(
        options.arguments, DirectorySets::all,
        [&](const SetLocation& set, Chunk& chunk) {
            between();
            return info_one(set, options, chunk);
        },
        [&](Chunk& chunk) {
            between();
            return info_standard_input(options, chunk);
        });
    flush_results();
    return exit_code;
}

}  // namespace textparts::cli
