#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textparts::cli {

// Every part but the last holds the part size in characters, the first one header
// included; a part must hold more than the longest header (9 + 39 characters).
inline constexpr std::int64_t kSmallestPartSize = 49;
inline constexpr std::int64_t kLargestPartSize = INT32_MAX;
inline constexpr int kSizeLevels = 8;
inline constexpr int kMostParts = 100;
inline constexpr std::string_view kDefaultSetCode = "0000";

// A --size argument: `auto` (no value), a level 0-7, or characters with an optional k
// (thousand) or M (million) suffix and decimals, as in 1.4M.
struct SizeChoice {
    bool automatic = true;
    std::int64_t part_size = 0;
};

// The reason the text is refused, or nothing.
std::optional<std::string> parse_size(std::string_view text, SizeChoice& choice);

// A --code argument into the four bytes of the set code. Each character is the byte it
// stands for on this system (cli/arguments.hpp), and \xHH is the byte HH on every system,
// for the bytes 0xA1-0xD8 that not every command line can carry. A backslash that no x
// and two hex digits follow is itself; \x5C is one too.
std::optional<std::string> decode_set_code(std::string_view argument, std::string& code);

}  // namespace textparts::cli
