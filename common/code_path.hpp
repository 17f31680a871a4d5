#pragma once

#include <optional>
#include <string_view>

// Whether the sse2 path has SSE2 intrinsics to run on: on x86-64 always, and in WebAssembly
// when the compiler translates them into its 128-bit SIMD (Emscripten's -msse2 -msimd128).
// Elsewhere that path runs plain C++ in its place.
#if defined(__x86_64__) || defined(_M_X64) || (defined(__EMSCRIPTEN__) && defined(__SSE2__))
#define TEXTPARTS_SSE2_INTRINSICS 1
#else
#define TEXTPARTS_SSE2_INTRINSICS 0
#endif

namespace textparts {

// Which implementation of the hot loops runs. `simple` is the reference: every character
// goes through the exact step-by-step rules. The others copy and convert whole stretches at
// once and fall back to the simple rules wherever a decision is due, so every path gives the
// same bytes and writes them at the same points.
enum class CodePath { simple, sse2, avx2, avx512 };

// Chosen once, the fastest path this processor runs, unless forced.
CodePath active_code_path();
bool code_path_supported(CodePath path);
// For tests and benchmarks. Cores pick up the path when they are made.
void force_code_path(CodePath path);

std::string_view code_path_name(CodePath path);
std::optional<CodePath> code_path_named(std::string_view name);

}  // namespace textparts
