#pragma once

#include <cstddef>

namespace textparts::vm {

using Write = void (*)(const char* text, std::size_t length);

// Checks every fast path this processor runs against the exact rules and reports each check
// through `write`; returns the number of failures. With `require_avx512`, a processor
// without the avx512 path fails instead of skipping it.
int check_fast_paths(Write write, bool require_avx512);

}  // namespace textparts::vm
