#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/report/messages.hpp"
#include "cli/set_access/pasted_input.hpp"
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

// As for_each_set, with `-` (standard input, named once at most) run by `from_input(chunk)`
// where it is named: after the sets named before it, before those named only after it.
template <typename One, typename FromInput>
int for_each_set_or_input(const std::vector<std::string>& arguments, DirectorySets directories,
                          One one, FromInput from_input) {
    const auto dash = std::find(arguments.begin(), arguments.end(), kStandardInputArgument);
    if (dash == arguments.end()) return for_each_set(arguments, directories, one);
    std::vector<SetLocation> before;
    std::vector<SetLocation> after;
    bool located = locate_sets({arguments.begin(), dash}, directories, before);
    located = locate_sets({dash + 1, arguments.end()}, directories, after) && located;
    std::erase_if(after, [&](const SetLocation& set) {
        return std::any_of(before.begin(), before.end(), [&](const SetLocation& earlier) {
            return earlier.prefix == set.prefix;
        });
    });
    int exit_code = located ? kExitOk : kExitSetProblem;
    const auto chunk = std::make_unique<Chunk>();
    const auto run = [&](int code) {
        if (code != kExitOk) exit_code = code;
    };
    for (const SetLocation& set : before) {
        if (interrupted()) return exit_code;
        run(one(set, *chunk));
    }
    if (interrupted()) return exit_code;
    run(from_input(*chunk));
    for (const SetLocation& set : after) {
        if (interrupted()) break;
        run(one(set, *chunk));
    }
    return exit_code;
}

}  // namespace textparts::cli
