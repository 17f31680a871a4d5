#include "common/code_path.hpp"

#include <array>

namespace textparts {

namespace {

constexpr std::array<std::string_view, 4> kNames = {"simple", "sse2", "avx2", "avx512"};

CodePath best_supported() {
    for (const CodePath path : {CodePath::avx512, CodePath::avx2}) {
        if (code_path_supported(path)) return path;
    }
    return CodePath::sse2;
}

CodePath& chosen() {
    static CodePath path = best_supported();
    return path;
}

}  // namespace

bool code_path_supported(CodePath path) {
    switch (path) {
        case CodePath::simple:
        case CodePath::sse2:  // the x86-64 baseline, and portable C++ elsewhere
            return true;
        case CodePath::avx2:
#if defined(__x86_64__) || defined(_M_X64)
            // May run before any constructor, when the detection has not run yet.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
        case CodePath::avx512:
#if defined(__x86_64__) || defined(_M_X64)
            // Byte compress and expand (VBMI2) and byte permutes (VBMI) besides the basics;
            // the detection also asks whether the system saves the wider registers.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                   __builtin_cpu_supports("bmi2");
#else
            return false;
#endif
    }
    return false;
}

CodePath active_code_path() {
    return chosen();
}

void force_code_path(CodePath path) {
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
