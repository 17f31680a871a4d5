#pragma once
// What `tparts list` says of the sets in a directory, found without decoding: the part files
// by name and size, part 00's header, and whether the last part found ends the set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace textparts::cli {

struct SurveyedSet {
    std::string first_part;                    // the path of part 00
    std::optional<std::string> set_name;       // from part 00's header; none when it is refused
    std::vector<int> present;                  // the part numbers there, in order
    std::vector<int> missing;                  // those before the last one found that are not
    bool end_found = false;                    // the last part found ends with the end mark
    std::int64_t size = 0;                     // of the parts present, on disk
    std::optional<std::string> checksum_file;  // NAME.sha256, when it is there
};

// Every set in `directory` (a first part NAME00.txt that begins as one), in name order.
// Complains and gives false when the directory can't be read or holds no set.
bool survey_directory(const std::string& directory, std::vector<SurveyedSet>& sets);

}  // namespace textparts::cli
