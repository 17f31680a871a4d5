/*
 * Tries sse2, avx2 and avx512 in that order; with none supported, expect_paths_agree compares
 * nothing and passes.
 */
#include "tests/support/code_paths.hpp"

namespace textparts::test {

std::vector<CodePath> fast_code_paths() {
    std::vector<CodePath> paths;
    for (const CodePath path : {CodePath::sse2, CodePath::avx2, CodePath::avx512}) {
        if (code_path_supported(path)) paths.push_back(path);
    }
    return paths;
}

}  // namespace textparts::test
