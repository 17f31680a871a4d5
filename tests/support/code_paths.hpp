#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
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

// Requires every fast path to give what the simple path gives, result for result, for each
// input cut into pieces of each size. `run(input, piece)` returns a comparable result.
template <typename Run>
void expect_paths_agree(const std::vector<std::string>& inputs, std::span<const std::size_t> pieces,
                        Run run) {
    for (const CodePath path : fast_code_paths()) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            for (const std::size_t piece : pieces) {
                if (piece < 16 && inputs[i].size() > 100000) continue;  // slow and adds nothing
                const auto simple =
                    with_code_path(CodePath::simple, [&] { return run(inputs[i], piece); });
                const auto fast = with_code_path(path, [&] { return run(inputs[i], piece); });
                ASSERT_TRUE(fast == simple) << code_path_name(path) << " differs on input " << i
                                            << " in pieces of " << piece;
            }
        }
    }
}

}  // namespace textparts::test
