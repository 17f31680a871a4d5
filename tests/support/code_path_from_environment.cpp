// Linked into every test program: TEXTPARTS_CODE_PATH=simple|sse2|avx2|avx512 forces that path for
// the whole run. A path this processor can't run ends the program with 77, which CTest
// reports as skipped.

#include <cstdio>
#include <cstdlib>

#include "common/code_path.hpp"

namespace {

const bool forced = [] {
    const char* name = std::getenv("TEXTPARTS_CODE_PATH");
    if (name == nullptr || *name == '\0') return false;
    const auto path = textparts::code_path_named(name);
    if (!path) {
        (void)std::fprintf(stderr, "TEXTPARTS_CODE_PATH=%s names no code path\n", name);
        std::exit(2);
    }
    if (!textparts::code_path_supported(*path)) {
        (void)std::fprintf(stderr, "this processor can't run the %s code path\n", name);
        std::exit(77);
    }
    textparts::force_code_path(*path);
    return true;
}();

}  // namespace
