#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/manifest.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery::testing {

// A made-up set: K data parts of part-file characters (the last one shorter), a manifest for
// them and the layout it gives.
struct MadeSet {
    std::vector<std::string> parts;
    Manifest manifest;
    std::vector<std::uint8_t> manifest_bytes;
    RecoveryLayout layout;
};

MadeSet make_set(int data_parts, int recovery_parts, std::uint32_t part_size,
                 std::uint32_t last_part_length, unsigned seed);

// The recovery parts' text, the data parts fed to the encoder in pieces of `piece` bytes.
std::vector<std::string> encode(const MadeSet& set, std::size_t piece);

// The text with CR LF after every `line` characters and a space now and then, as channels
// re-wrap it.
std::string rewrapped(const std::string& text, std::size_t line);

struct Rebuilt {
    bool can_rebuild = false;
    bool complete = false;
    int missing = 0;
    std::vector<std::string> parts;  // the lost parts, in the order given
};

// Reads the intact recovery parts (each must read clean) and the intact data parts in pieces
// of `piece` bytes, and rebuilds `lost` (those from `first`, `count` of them).
Rebuilt rebuild(const MadeSet& set, const std::vector<std::string>& data,
                const std::vector<std::string>& recovery, const std::vector<int>& lost,
                const std::vector<bool>& intact, std::size_t piece, std::size_t first = 0,
                std::size_t count = ~std::size_t{0});

}  // namespace textparts::recovery::testing
