// The fast-path checks as an ordinary program, on the paths this processor has.

#include <cstdio>

#include "tests/vm/path_check.hpp"

int main() {
    const int failures = textparts::vm::check_fast_paths(
        [](const char* text, std::size_t length) { (void)std::fwrite(text, 1, length, stdout); },
        false);
    return failures == 0 ? 0 : 1;
}
