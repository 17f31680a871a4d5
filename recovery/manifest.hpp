#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/fixed_string.hpp"
#include "common/set_code.hpp"

namespace textparts::recovery {

using Sha256 = std::array<std::uint8_t, 32>;

// What every recovery part carries about its set, so that any one intact recovery part
// tells which data part is which and what the rebuilt file must be. The SHA-256 values are
// the face's to compute (a part's over its characters with CR, LF and spaces left out).
struct Manifest {
    static constexpr std::size_t kMaxSetName = 39;
    static constexpr std::size_t kMaxFileName = 1024;
    static constexpr int kMaxDataParts = 100;

    int data_parts = 0;
    int recovery_parts = 0;
    int parity_streams = 0;
    std::uint32_t part_size = 0;
    std::uint32_t last_part_length = 0;
    SetCode set_code;
    FixedString<kMaxSetName> set_name;
    std::uint64_t file_size = 0;
    Sha256 file_sha256{};
    FixedString<kMaxFileName> file_name;
    std::array<Sha256, kMaxDataParts> part_sha256{};
};

// The manifest's bytes: "TPRM", version 1, its whole length (u16), K, R, P (u8 each), S and
// the last part's length (u32), the set code (4 bytes), the set name (u8 length, bytes), the
// file's size (u64) and SHA-256, the file's name (u16 length, bytes), K part SHA-256 values,
// and the CRC-32 of everything before it. Integers little-endian.
inline constexpr std::string_view kManifestMagic = "TPRM";
inline constexpr std::uint8_t kManifestVersion = 1;
inline constexpr std::size_t kManifestFixedLength = 4 + 1 + 2 + 3 + 4 + 4 + 4 + 1 + 8 + 32 + 2 + 4;
inline constexpr std::size_t kMaxManifestLength = kManifestFixedLength + Manifest::kMaxSetName +
                                                  Manifest::kMaxFileName +
                                                  32 * Manifest::kMaxDataParts;

// The length manifest_bytes() writes for these names and this many parts.
std::size_t manifest_length(std::size_t set_name, std::size_t file_name, int data_parts);

// Writes the manifest into `out` (at least manifest_length() bytes); answers the length, or 0
// when the manifest can't be written (a count or a name out of range).
std::size_t write_manifest(const Manifest& manifest, std::span<std::uint8_t> out);

enum class ManifestFault : std::uint8_t {
    none,
    truncated,  // fewer bytes than its fields need
    magic,      // not "TPRM"
    version,    // a version this reader doesn't know
    length,     // its length field disagrees with its fields
    counts,     // K, R or P out of range, or not what K, R, S and the length give
    sizes,      // S or the last part's length out of range
    set_code,   // a byte outside the set code's alphabet
    set_name,   // too long, or a byte no set name holds
    file_name,  // empty or too long
    checksum,   // the CRC-32 does not match
};

std::string_view manifest_fault_words(ManifestFault fault);

struct ManifestReading {
    ManifestFault fault = ManifestFault::truncated;
    std::size_t length = 0;  // bytes the manifest takes, when read
};

// Reads a manifest from the start of `bytes` (which may go on beyond it). Checks every
// length, count and range before it reads, and the CRC; never reads past `bytes`.
ManifestReading read_manifest(std::span<const std::uint8_t> bytes, Manifest& manifest);

}  // namespace textparts::recovery
