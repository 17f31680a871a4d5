#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/report/messages.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/interruption.hpp"
#include "common/chunk.hpp"

namespace textparts::cli {

// Runs `one(argument, chunk)` for each argument, all with one chunk buffer, and stops at an
// interruption. The exit code is that of the last failure, 0 when none failed.
template <typename One>
int for_each_argument(const std::vector<std::string>& arguments, One one) {
    const auto chunk = std::make_unique<Chunk>();
    int exit_code = kExitOk;
    for (const std::string& argument : arguments) {
        if (interrupted()) break;
        const int code = one(argument, *chunk);
        if (code != kExitOk) exit_code = code;
    }
    return exit_code;
}

// Runs `one(set, chunk)` for each set the PART arguments name (locate_sets: each set once,
// in the order first named), after complaining of every argument that names none. The exit
// code is that of the last failure, 0 when none failed.
template <typename One>
int for_each_set(const std::vector<std::string>& arguments, DirectorySets directories, One one) {
    std::vector<SetLocation> sets;
    int exit_code = locate_sets(arguments, directories, sets) ? kExitOk : kExitSetProblem;
    const auto chunk = std::make_unique<Chunk>();
    for (const SetLocation& set : sets) {
        if (interrupted()) break;
        const int code = one(set, *chunk);
        if (code != kExitOk) exit_code = code;
    }
    return exit_code;
}

}  // namespace textparts::cli
