#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
#include "cli/report/json_lines.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/standard_output.hpp"
#include "codec/output_name.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

void print_line(const std::string& key, const std::string& value) {
    print(key + ": " + value + "\n");
}

int info_one(const SetLocation& set, const ReadingOptions& options, Chunk& chunk) {
    DiscardingSink discard;
    JoinStream stream(discard);
    SetScan scan;
    if (scan_set(set, stream, chunk, scan) != ScanResult::ok) return kExitSetProblem;
    // The checksum file, when there is one, gives join the file's original name.
    const std::string checksum_name = checksum_path(set.prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    const std::string joins_to =
        checksum ? checksum->file_name
                 : std::string(output_name_for(stream.set_name().view()).view());
    if (options.quiet) return kExitOk;
    if (options.json) {
        print_json_line(
            {{"first_part", set.part(0)},
             {"set_name", std::string(stream.set_name().view())},
             {"set_code", std::string(stream.set_code())},
             {"parts", scan.last_part + 1},
             {"characters", scan.part_bytes},
             {"packed_text", stream.packed_length()},
             {"joins_to", joins_to},
             {"checksum_file", checksum ? nlohmann::ordered_json(checksum_name) : nullptr},
             {"rebuilt_size", stream.decoded_length()}});
        return kExitOk;
    }
    print_line("first part", set.part(0));
    // The names come from the header: shown escaped, as in a message.
    print_line("set name", escape_for_terminal(stream.set_name().view()));
    print_line("set code", std::string(stream.set_code()));
    print_line("parts", std::to_string(scan.last_part + 1));
    print_line("characters", std::to_string(scan.part_bytes));
    print_line("packed text", std::to_string(stream.packed_length()));
    print_line("joins to", escape_for_terminal(joins_to));
    print_line("checksum file", checksum ? checksum_name : "none");
    print_line("rebuilt size", std::to_string(stream.decoded_length()));
    return kExitOk;
}

}  // namespace

int run_info(const ReadingOptions& options) {
    bool first = true;
    const int exit_code = for_each_set(
        options.arguments, DirectorySets::all, [&](const SetLocation& set, Chunk& chunk) {
            // A blank line between the descriptions of two sets.
            if (!options.json && !options.quiet && !std::exchange(first, false)) print("\n");
            return info_one(set, options, chunk);
        });
    flush_results();
    return exit_code;
}

}  // namespace textparts::cli
