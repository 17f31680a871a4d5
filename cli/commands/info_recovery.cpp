/*
 * Reads the recovery parts beside a set and judges them against each other and against the set.
 * look_at_recovery_parts works in passes, each needing the one before: read the files, pick the
 * manifest most of them carry, mark those that don't fit, add the missing ones and sort. Only the
 * parts still intact after that count towards how many lost parts can be rebuilt. The finished
 * report is then turned into lines or JSON. Apart from this, set_of_recovery_part turns a recovery
 * part's name into that of its set's first part.
 */
#include "cli/commands/info_recovery.hpp"

#include <algorithm>
#include <memory>

#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/paths.hpp"
#include "recovery/manifest.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

using recovery::RecoveryPartReader;

// The words end a line such as "recovery part: NAME: damaged: it ends too soon", so they carry no
// file name and no full stop.
std::string_view reader_fault_words(RecoveryPartReader::Fault fault) {
    switch (fault) {
        case RecoveryPartReader::Fault::none:
            return "intact";
        case RecoveryPartReader::Fault::magic:
            return "it does not begin with ZQWR";
        case RecoveryPartReader::Fault::text:
            return "its packed text is damaged";
        case RecoveryPartReader::Fault::truncated:
            return "it ends too soon";
        case RecoveryPartReader::Fault::version:
            return "its payload has a version this tparts doesn't know";
        case RecoveryPartReader::Fault::manifest:
            return "its manifest can't be read";
        case RecoveryPartReader::Fault::index:
            return "its number is not one of its set's";
        case RecoveryPartReader::Fault::length:
            return "it holds more parity than its manifest gives it";
        case RecoveryPartReader::Fault::checksum:
            return "its CRC-32 does not match";
        case RecoveryPartReader::Fault::trailing:
            return "characters follow its end mark";
    }
    return "unknown";
}

// One file as the passes see it. The manifest stays empty and the index -1 unless the reader found
// no fault; the empty manifest is what keeps a bad file out of the choice of the set's manifest.
struct Found {
    RecoveryPartState state;
    std::vector<std::uint8_t> manifest;  // its bytes, when it read clean
    int index = -1;
};

// One recovery part file read whole through the reader, in the chunk's pieces.
Found read_one(const std::string& path, int number, Chunk& chunk,
               std::unique_ptr<RecoveryPartReader>& reader) {
    // Begins as intact; each failure below overwrites the state and the reason and returns at
    // once.
    Found found{{path, number, "intact", ""}, {}, -1};
    InputFile file;
    FileError error;
    if (!file.open(path, error)) {
        found.state.state = "unreadable";
        found.state.reason = error.reason;
        return found;
    }
    // Tested before the first read, since a FIFO or a device might keep the loop below from
    // ending.
    if (!file.is_regular()) {
        found.state.state = "unreadable";
        found.state.reason = "is not a plain file";
        return found;
    }
    reader = std::make_unique<RecoveryPartReader>();
    for (;;) {
        const std::int64_t got = file.read(chunk, error);
        // A read error makes the file unreadable, not damaged, whatever the reader made of the
        // bytes before it. A count of 0 is the end of the file.
        if (got < 0) {
            found.state.state = "unreadable";
            found.state.reason = error.reason;
            return found;
        }
        if (got == 0) break;
        reader->take(chunk.data(), chunk.data() + got);
    }
    const RecoveryPartReader::Fault fault = reader->finish();
    if (fault != RecoveryPartReader::Fault::none) {
        found.state.state = "damaged";
        found.state.reason = std::string(reader_fault_words(fault));
        // The one fault with a second reason behind it, such as what in the manifest was wrong.
        if (fault == RecoveryPartReader::Fault::manifest) {
            found.state.reason +=
                ": " + std::string(recovery::manifest_fault_words(reader->manifest_fault()));
        }
        return found;
    }
    // Copied out, because the reader is gone before the manifests are compared: the caller makes a
    // new one for each file.
    found.manifest.assign(reader->manifest_bytes().begin(), reader->manifest_bytes().end());
    found.index = reader->index();
    return found;
}

// Why a manifest is not the set's, or nothing.
std::optional<std::string> not_the_sets(const recovery::Manifest& manifest, const SetFacts& facts) {
    // Only the first difference is told, in the order name, code, number of parts.
    if (manifest.set_name.view() != facts.set_name) {
        return "its manifest is of the set " + quoted_name(manifest.set_name.view());
    }
    if (manifest.set_code.view() != facts.set_code) {
        return "its manifest gives the set code " + shown_set_code(manifest.set_code.view());
    }
    if (manifest.data_parts != facts.data_parts) {
        return "its manifest is of a set of " + counted(manifest.data_parts, "part");
    }
    return std::nullopt;
}

}  // namespace

std::optional<RecoveryReport> look_at_recovery_parts(const std::string& prefix,
                                                     const SetFacts& facts, Chunk& chunk) {
    std::vector<Found> found;
    // Every possible number is tried, with no stop at the first gap, so a lost recovery part
    // doesn't hide those after it.
    for (int number = 0; number < recovery::RecoveryLayout::kMaxRecoveryParts; ++number) {
        const std::string path = recovery_part_file_name(prefix, number);
        // Only a name with nothing under it is skipped. A directory or a device there goes on to
        // read_one and is reported as unreadable.
        if (system::status_of_name(path).kind == system::FileKind::missing) continue;
        std::unique_ptr<RecoveryPartReader> reader;
        found.push_back(read_one(path, number, chunk, reader));
    }
    // Nothing at all is told apart from a report in which no part is intact: here the set simply
    // shows no recovery parts.
    if (found.empty()) return std::nullopt;

    // The manifest most of them carry (the first such, on a tie) stands for the set's; a copy,
    // since `found` grows below.
    const std::vector<std::uint8_t>* most_carried = nullptr;
    std::ptrdiff_t most = 0;
    for (const Found& one : found) {
        if (one.manifest.empty()) continue;
        const std::ptrdiff_t carried =
            std::count_if(found.begin(), found.end(),
                          [&](const Found& other) { return other.manifest == one.manifest; });
        // Strictly more, so that the first wins a tie. With manifests A, B, B the counts are 1, 2
        // and 2: the second file takes over from the first, and the third changes nothing.
        if (carried > most) {
            most = carried;
            most_carried = &one.manifest;
        }
    }
    // False when no file read clean. The marking loop then has nothing to judge, as every state is
    // already unreadable or damaged.
    const bool has_reference = most_carried != nullptr;
    const std::vector<std::uint8_t> reference =
        has_reference ? *most_carried : std::vector<std::uint8_t>{};
    RecoveryReport report;
    std::optional<recovery::Manifest> manifest;
    std::optional<std::string> foreign;
    if (has_reference) {
        // The result is dropped below because a file carrying these very bytes has already passed
        // the reader.
        manifest.emplace();
        (void)recovery::read_manifest(reference, *manifest);
        foreign = not_the_sets(*manifest, facts);
        // Taken even from a foreign manifest, so the missing parts are then listed by its count.
        report.recovery_parts = manifest->recovery_parts;
        report.parity_streams = manifest->parity_streams;
    }
    for (Found& one : found) {
        RecoveryPartState& state = one.state;
        if (state.state != "intact") continue;
        // The first test that fails names the state: the file's own number, then its manifest,
        // then the set. A file named as number 2 that holds 5 is misplaced even if its manifest
        // agrees, and that manifest was still counted above. When the reference is foreign, no
        // file gets as far as being counted intact.
        if (one.index != state.number) {
            state.state = "misplaced";
            state.reason = "it holds recovery part " + std::to_string(one.index);
        } else if (one.manifest != reference) {
            state.state = "disagrees";
            state.reason = "its manifest differs from the other recovery parts'";
        } else if (foreign) {
            state.state = "foreign";
            state.reason = *foreign;
        } else {
            ++report.intact;
        }
    }
    // Those the manifest counts but that are not there.
    for (int number = 0; number < report.recovery_parts; ++number) {
        // A damaged or misplaced file still fills the number in its name. With 4 recovery parts by
        // the manifest and files 0, 1 and 3, only 2 is added as missing.
        const bool there = std::any_of(found.begin(), found.end(), [&](const Found& one) {
            return one.state.number == number;
        });
        if (!there) {
            found.push_back(
                {{recovery_part_file_name(prefix, number), number, "missing", ""}, {}, -1});
        }
    }
    // The missing ones were appended at the end, so the order by number has to be made again.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.state.number < b.state.number; });
    // Moves the states out, so nothing after this may read them from `found`.
    for (Found& one : found) report.parts.push_back(std::move(one.state));
    // Without a manifest of this very set, or when its numbers make no layout, `rebuilds` keeps
    // its initial value.
    if (manifest && !foreign) {
        const auto layout = recovery::RecoveryLayout::make(
            {manifest->data_parts, manifest->recovery_parts, manifest->part_size,
             manifest->last_part_length, static_cast<std::uint32_t>(reference.size())});
        // Counts the intact ones alone: a misplaced or differing file adds nothing to the
        // guarantee, even though its own checksum matched.
        if (layout) report.rebuilds = layout->guarantee(report.intact);
    }
    return report;
}

std::string recovery_lines(const RecoveryReport& report) {
    std::string lines;
    if (report.recovery_parts > 0) {
        lines += "recovery parts: " + std::to_string(report.recovery_parts) + ", " +
                 std::to_string(report.intact) + " intact (" +
                 counted(report.parity_streams, "parity stream") + ")\n";
    } else {
        // With no total, nothing was added as missing, so the size of `parts` is the number of
        // files found.
        lines +=
            "recovery parts: " + std::to_string(report.parts.size()) + " found, none readable\n";
    }
    for (const RecoveryPartState& part : report.parts) {
        lines += "recovery part: " + escape_for_terminal(part.file) + ": " + part.state +
                 (part.reason.empty() ? "" : ": " + part.reason) + "\n";
    }
    lines += "rebuilds: any " + std::to_string(report.rebuilds) +
             (report.rebuilds == 1 ? " lost or damaged part\n" : " lost or damaged parts\n");
    return lines;
}

nlohmann::ordered_json recovery_json(const RecoveryReport& report) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const RecoveryPartState& part : report.parts) {
        // Names go in as they are, without the escaping of the lines, and an empty reason becomes
        // null.
        files.push_back({{"file", part.file},
                         {"number", part.number},
                         {"state", part.state},
                         {"reason", part.reason.empty() ? nlohmann::ordered_json(nullptr)
                                                        : nlohmann::ordered_json(part.reason)}});
    }
    return {{"recovery_parts", report.recovery_parts},
            {"parity_streams", report.parity_streams},
            {"intact", report.intact},
            {"rebuilds", report.rebuilds},
            {"files", files}};
}

std::string set_of_recovery_part(const std::string& argument) {
    // Only the last component is read as a name; the directory is kept. Whatever number the name
    // holds, the result names part 0 of the set, and an argument that is no recovery part's name
    // comes back unchanged.
    const auto path = to_path(argument);
    PartName name;
    if (!read_recovery_part_name(from_path(path.filename()), name)) return argument;
    return from_path(path.parent_path() / to_path(part_path(name.prefix, 0)));
}

}  // namespace textparts::cli
