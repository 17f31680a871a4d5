#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sets/fit.hpp"

namespace textparts::cli {

inline constexpr std::string_view kDefaultSetCode = "0000";

// --recovery: a number of recovery parts, or a percentage of the data parts (rounded up).
struct RecoveryChoice {
    int count = 0;    // 0: no recovery parts, unless a percentage is given
    int percent = 0;  // 0: `count` is the number

    [[nodiscard]] bool asked() const { return count > 0 || percent > 0; }
    // The recovery parts for a set of `data_parts`: the percentage rounded up, and never
    // fewer than two, since one recovery part can never rebuild a whole part.
    [[nodiscard]] int parts_for(int data_parts) const;
};

inline constexpr int kMaxRecoveryParts = 100;
inline constexpr int kMaxRecoveryPercent = 1000;

// A --recovery argument: N (1-100) or P% (1-1000); the reason it is refused, or nothing.
std::optional<std::string> parse_recovery(std::string_view text, RecoveryChoice& choice);

// A --size argument, read by sets/size_choice.hpp: the reason the text is refused, in
// tparts' words, or nothing.
std::optional<std::string> parse_size(std::string_view text, SizeChoice& choice);

// A --code argument into the four bytes of the set code. Each character is the byte it
// stands for on this system (cli/system/arguments.hpp), and \xHH is the byte HH on every system,
// for the bytes 0xA1-0xD8 that not every command line can carry. A backslash that no x
// and two hex digits follow is itself; \x5C is one too.
std::optional<std::string> decode_set_code(std::string_view argument, std::string& code);

}  // namespace textparts::cli
