#pragma once

#include <vector>

#include "common/code_path.hpp"

namespace textparts::test {

// The paths besides the simple one that this processor runs.
std::vector<CodePath> fast_code_paths();

// Runs `run` with `path` forced, then puts back the path that was active.
template <typename Run>
auto with_code_path(CodePath path, Run run) {
    const CodePath before = active_code_path();
    force_code_path(path);
    auto result = run();
    force_code_path(before);
    return result;
}

}  // namespace textparts::test
