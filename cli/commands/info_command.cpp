#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "cli/commands/commands.hpp"
#include "cli/commands/each_argument.hpp"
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

int info_one(const std::string& argument, Chunk& chunk) {
    std::string prefix;
    if (!locate_set(argument, prefix)) return kExitSetProblem;
    DiscardingSink discard;
    JoinStream stream(discard);
    SetScan scan;
    if (scan_set(prefix, stream, chunk, scan) != ScanResult::ok) return kExitSetProblem;
    print_line("first part", part_path(prefix, 0));
    // The names come from the header: shown escaped, as in a message.
    print_line("set name", escape_for_terminal(stream.set_name().view()));
    print_line("set code", shown_set_code(stream.set_code()));
    print_line("parts", std::to_string(scan.last_part + 1));
    print_line("characters", std::to_string(scan.part_bytes));
    print_line("packed text", std::to_string(stream.packed_length()));
    // The checksum file, when there is one, gives join the file's original name.
    const std::string checksum_name = checksum_path(prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    print_line("joins to",
               escape_for_terminal(
                   checksum ? checksum->file_name
                            : std::string(output_name_for(stream.set_name().view()).view())));
    print_line("checksum file", checksum ? checksum_name : "none");
    print_line("rebuilt size", std::to_string(stream.decoded_length()));
    return kExitOk;
}

}  // namespace

int run_info(const std::vector<std::string>& parts) {
    bool first = true;
    const int exit_code = for_each_argument(parts, [&](const std::string& part, Chunk& chunk) {
        if (!std::exchange(first, false)) print("\n");
        return info_one(part, chunk);
    });
    flush_results();
    return exit_code;
}

}  // namespace textparts::cli
