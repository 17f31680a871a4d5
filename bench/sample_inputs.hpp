#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace textparts::bench {

using Bytes = std::vector<std::uint8_t>;

// The three kinds of file the benchmarks feed the program. Each is made from a fixed seed,
// so every run on every machine measures the same bytes.
enum class InputKind {
    random,  // incompressible: no runs, few equal neighbours in the packed text
    text,    // English-like prose with CR LF line ends
    runs,    // long and short runs of equal bytes between short stretches of noise
};

inline constexpr InputKind kInputKinds[] = {InputKind::random, InputKind::text, InputKind::runs};

std::string_view name_of(InputKind kind);

Bytes make_input(InputKind kind, std::size_t size);

}  // namespace textparts::bench
