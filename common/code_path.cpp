/*
 * Keeps the process's current code path in one function-local static. The first use fills it by
 * asking the processor about each path, and later calls read or overwrite that same value.
 * Conversion between paths and their names goes through one table.
 */
#include "common/code_path.hpp"

#include <array>

#include "common/code_path_targets.hpp"

namespace textparts {

namespace {

// Must stay in the order of CodePath's enumerators: both lookups cast between index and value.
constexpr std::array<std::string_view, 4> kNames = {"simple", "sse2", "avx2", "avx512"};

CodePath best_supported() {
    // Fastest first, because the first supported path wins.
    for (const CodePath path : {CodePath::avx512, CodePath::avx2, CodePath::sse2}) {
        if (code_path_supported(path)) return path;
    }
    return CodePath::simple;
}

CodePath& chosen() {
    static CodePath path = best_supported();
    return path;
}

}  // namespace

bool code_path_supported(CodePath path) {
    switch (path) {
        case CodePath::simple:
            return true;
#if defined(TEXTPARTS_X86_PATHS)
        case CodePath::sse2:
            // May run before any constructor, when the detection has not run yet.
            __builtin_cpu_init();
            return TEXTPARTS_CPU_HAS(TEXTPARTS_SSE2_FEATURES);
        case CodePath::avx2:
            __builtin_cpu_init();
            return TEXTPARTS_CPU_HAS(TEXTPARTS_AVX2_FEATURES);
        case CodePath::avx512:
            __builtin_cpu_init();
            return TEXTPARTS_CPU_HAS(TEXTPARTS_AVX512_FEATURES);
#else
        case CodePath::sse2:
        case CodePath::avx2:
        case CodePath::avx512:
            return false;  // not built here
#endif
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

CodePath active_code_path() {
    return chosen();
}

void force_code_path(CodePath path) {
    // Stored without asking code_path_supported(); cores already made keep their kernels.
    chosen() = path;
}

std::string_view code_path_name(CodePath path) {
    return kNames[static_cast<std::size_t>(path)];
}

std::optional<CodePath> code_path_named(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<CodePath>(i);
    }
    return std::nullopt;
}

}  // namespace textparts
