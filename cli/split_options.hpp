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
std::optional<std::string> check_set_code(std::string_view code);

}  // namespace textparts::cli
