#include <cstdint>
#include <memory>
#include <optional>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/checksum_verdict.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/pasted_input.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/standard_output.hpp"
#include "cli/threads/hashing_sink.hpp"

namespace textparts::cli {

namespace {

// "1 part", "2 parts".
std::string counted(std::uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The set piped in as pasted text: its own checks only.
int verify_standard_input(Chunk& chunk) {
    DiscardingSink discard;
    const auto checking = std::make_unique<Checking>(discard);
    const SetCheck& check = checking->check;
    PastedInput input(chunk);
    const bool read = check_pasted(input, checking->check) == ScanResult::ok;
    complain_pasted(input, check.faults());
    if (!read || !check.faults().empty()) return kExitSetProblem;
    print(std::string(kStandardInputName) + ": sound, " + pasted_count_words(input.text()) + ", " +
          counted(static_cast<std::uint64_t>(check.decoded_length()), "byte") + ", " +
          std::string(kPastedVerdict) + "\n");
    flush_results();
    return kExitOk;
}

int verify_one(const std::string& argument, Chunk& chunk) {
    if (argument == kStandardInputArgument) return verify_standard_input(chunk);
    std::string prefix;
    if (!locate_set(argument, prefix)) return kExitSetProblem;
    const std::string checksum_name = checksum_path(prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    DiscardingSink discard;
    HashingSink hashing(discard, checksum.has_value());
    const auto checking = std::make_unique<Checking>(hashing);
    const SetCheck& check = checking->check;
    if (check_set(prefix, checking->check, chunk) != ScanResult::ok) {
        complain_faults(prefix, check);
        return kExitSetProblem;
    }
    // The set's own faults first: they say why the checksum, if any, does not match.
    complain_faults(prefix, check);
    bool sound = check.faults().empty();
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
    if (!sound) return kExitSetProblem;
    const std::string line = part_path(prefix, 0) + ": sound, " +
                             counted(static_cast<std::uint64_t>(check.part()) + 1, "part") + ", " +
                             counted(static_cast<std::uint64_t>(check.decoded_length()), "byte") +
                             ", " + checksum_verdict(checksum.has_value(), checksum_name) + "\n";
    print(line);
    flush_results();
    return kExitOk;
}

}  // namespace

int run_verify(const std::vector<std::string>& parts) {
    return for_each_argument(parts, verify_one);
}

}  // namespace textparts::cli
