#pragma once

// What info shows of the recovery parts beside a set: each one found, checked, and the
// guarantee they give with the intact ones counted.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.hpp"

namespace textparts::cli {

// What info knows of the set from its data parts.
struct SetFacts {
    std::string_view set_name;
    std::string_view set_code;
    int data_parts = 0;
};

struct RecoveryPartState {
    std::string file;
    int number = 0;
    std::string state;   // intact, missing, damaged, unreadable, misplaced, disagrees, foreign
    std::string reason;  // empty for intact and missing
};

struct RecoveryReport {
    std::vector<RecoveryPartState> parts;  // by number
    int recovery_parts = 0;  // R, from the manifest most of them carry; 0 when none is readable
    int parity_streams = 0;
    int intact = 0;
    int rebuilds = 0;  // the guarantee with the intact ones counted
};

// Nothing when no recovery part of the set whose names begin with `prefix` is there.
std::optional<RecoveryReport> look_at_recovery_parts(const std::string& prefix,
                                                     const SetFacts& facts, Chunk& chunk);

// info's lines for them, and its --json field.
std::string recovery_lines(const RecoveryReport& report);
nlohmann::ordered_json recovery_json(const RecoveryReport& report);

// An argument that names a recovery part stands for its set: the path of its part 00.
// Other arguments come back as they are.
std::string set_of_recovery_part(const std::string& argument);

}  // namespace textparts::cli
