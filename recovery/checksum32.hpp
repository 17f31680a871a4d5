#pragma once

#include <cstddef>
#include <cstdint>

namespace textparts::recovery {

// CRC-32 (the one zlib and gzip use), from ISA-L, carried on from `crc` (0 to start). It
// finds a damaged recovery part; the SHA-256 values of the manifest judge what is rebuilt.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

}  // namespace textparts::recovery
