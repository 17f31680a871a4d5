#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recovery/recovery_plan.hpp"
#include "sets/fit.hpp"

namespace textparts::cli {

inline constexpr std::string_view kDefaultSetCode = "0000";

// -z: off, on where the stream is at least 5% shorter than the file, or always.
enum class Compression : std::uint8_t { off, if_it_shrinks, always };

// --recovery: a number of recovery parts, or a percentage of the data parts, as every face
// reads it.
using recovery::RecoveryChoice;

inline constexpr int kMaxRecoveryParts = RecoveryChoice::kMaxCount;
inline constexpr int kMaxRecoveryPercent = RecoveryChoice::kMaxPercent;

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
