#pragma once

#include <optional>
#include <string_view>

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
