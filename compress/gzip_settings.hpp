#pragma once

// The one place that fixes how every face deflates, so that tparts, tparts.exe and the page
// make the same gzip stream, and so the same parts, for the same file and level.

#include <cstddef>
#include <cstdint>

namespace textparts::gzip {

// The default level, chosen by measurement (bench/README.md, "Compression"): near level 9's
// ratio on text at several times its speed.
inline constexpr int kDefaultLevel = 6;
inline constexpr int kLowestLevel = 1;
inline constexpr int kHighestLevel = 9;
// A 32 KiB window with the gzip wrapper (RFC 1952) rather than zlib's own (+16).
inline constexpr int kWindowBits = 15 + 16;
inline constexpr int kMemLevel = 8;
// Z_DEFAULT_STRATEGY, written out so that this header needs no zlib.h.
inline constexpr int kStrategy = 0;
// The header's OS byte: 255, "unknown", on every system, so that no face's stream differs.
inline constexpr int kOperatingSystem = 255;
// The longest original name a header carries: more than any system's file name in UTF-8
// (255 UTF-16 units on Windows are at most 765 bytes).
inline constexpr std::size_t kMaxHeaderName = 1023;

}  // namespace textparts::gzip
