/*
 * Checks a set by rebuilding its file in memory-sized pieces and reporting what doesn't fit. One
 * pass of scan_set drives the parts through a JoinStream into a hash, and fills the SetScan. The
 * checks after it read only what that pass left in the scan and the stream, plus the file system,
 * so they must come later. Each check reports its own problems and returns whether it found none.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/checksum_file.hpp"
#include "cli/commands.hpp"
#include "cli/each_argument.hpp"
#include "cli/files.hpp"
#include "cli/hashing_sink.hpp"
#include "cli/messages.hpp"
#include "cli/set_reader.hpp"
#include "parts/part_format.hpp"

namespace textparts::cli {

namespace {

// Every part but the last holds the same number of characters; a shorter one lost some.
bool check_part_sizes(const std::string& prefix, const SetScan& scan) {
    const auto last = static_cast<std::size_t>(scan.last_part);
    // A lone part has nothing to be compared with, and the range below would be empty, leaving
    // max_element no element to point to.
    if (last < 1) return true;
    // The largest count stands for a full part, so a short first part is caught too. With counts
    // 500, 480, 500, 120, last is 3, full is 500, part 1 is reported and the final 120 is never
    // looked at.
    const auto full =
        *std::max_element(scan.part_characters.begin(),
                          scan.part_characters.begin() + static_cast<std::ptrdiff_t>(last));
    bool sound = true;
    for (std::size_t number = 0; number < last; ++number) {
        const std::int64_t held = scan.part_characters[number];
        if (held == full) continue;
        complain_about(part_path(prefix, static_cast<int>(number)),
                       "truncated: holds " + std::to_string(held) +
                           " characters where the other parts before the last hold " +
                           std::to_string(full));
        sound = false;
    }
    return sound;
}

bool check_stray_parts(const std::string& prefix, const SetScan& scan) {
    bool sound = true;
    // A gap in the numbers doesn't end the search: each number up to the limit is tried.
    for (int number = scan.last_part + 1; number < part_format::kMaxParts; ++number) {
        const std::string path = part_path(prefix, number);
        if (!path_exists(path)) continue;
        complain_about(path, "a stray part: the set ends in " + part_path(prefix, scan.last_part));
        sound = false;
    }
    return sound;
}

bool check_encoding(const std::string& prefix, const JoinStream& stream) {
    const auto difference = stream.difference();
    if (!difference) return true;
    complain_about(part_path(prefix, static_cast<int>(difference->part)),
                   "damaged packed text at character " +
                       std::to_string(difference->position_in_part) + " of this part (" +
                       std::to_string(difference->position) +
                       " of the set): " + describe_byte(difference->found) +
                       " where the encoder writes " + describe_byte(difference->expected));
    return false;
}

int verify_one(const std::string& argument, Chunk& chunk) {
    std::string prefix;
    if (!locate_set(argument, prefix)) return kExitSetProblem;
    const std::string checksum_name = checksum_path(prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    DiscardingSink discard;
    // Hashing is switched on only when there is a checksum to compare with; finish() below is
    // called under the same condition.
    HashingSink hashing(discard, checksum.has_value());
    JoinStream stream(hashing, true);
    SetScan scan;
    // Must be set before the scan: check_part_sizes needs the counts.
    scan.count_characters = true;
    if (scan_set(prefix, stream, chunk, scan) != ScanResult::ok) return kExitSetProblem;
    bool sound = true;
    if (checksum) {
        const std::string rebuilt = platform::to_hex(hashing.finish());
        if (rebuilt != checksum->hex_digest) {
            complain_about(checksum_name,
                           "the set does not match: it rebuilds a file whose "
                           "SHA-256 is " +
                               rebuilt);
            sound = false;
        }
    }
    if (scan.behind_end > 0) {
        complain_about(part_path(prefix, scan.last_part),
                       std::to_string(scan.behind_end) +
                           " characters behind the end mark at offset " +
                           std::to_string(scan.behind_end_offset - 1));
        sound = false;
    }
    // The call stands left of && so that it runs even when sound is already false; one run then
    // reports the problems of all the checks.
    sound = check_stray_parts(prefix, scan) && sound;
    sound = check_part_sizes(prefix, scan) && sound;
    sound = check_encoding(prefix, stream) && sound;
    if (!sound) return kExitSetProblem;
    // Parts are numbered from 0, so a last part of 4 means 5 parts.
    const std::string line = part_path(prefix, 0) + ": sound, " +
                             std::to_string(scan.last_part + 1) + " parts, " +
                             std::to_string(stream.decoded_length()) + " bytes" +
                             (checksum ? ", matches " + checksum_name : std::string()) + "\n";
    (void)std::fwrite(line.data(), 1, line.size(), stdout);
    (void)std::fflush(stdout);
    return kExitOk;
}

}  // namespace

int run_verify(const std::vector<std::string>& parts) {
    return for_each_argument(parts, verify_one);
}

}  // namespace textparts::cli
