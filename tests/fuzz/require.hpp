#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run at once, with a line that says which one; libFuzzer keeps
// the input that did it.
#define TEXTPARTS_REQUIRE(condition, what)                                             \
    do {                                                                               \
        if (!(condition)) textparts::fuzz::invariant_broken(__FILE__, __LINE__, what); \
    } while (false)

namespace textparts::fuzz {

[[noreturn]] inline void invariant_broken(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace textparts::fuzz
