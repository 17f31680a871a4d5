#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "recovery/manifest.hpp"
#include "recovery/rebuilder.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"

namespace textparts::recovery {

// A recovery part file as its reader found it.
struct RecoveryFileSeen {
    int named = -1;  // the number its name gives
    RecoveryPartReader::Fault fault = RecoveryPartReader::Fault::truncated;
    int index = -1;                      // the index it carries, when read clean
    std::vector<std::uint8_t> manifest;  // its manifest's bytes, when read clean
};

// A data part file as the face read it: its characters (CR, LF and spaces left out, a part
// saved again as UTF-8 read as its bytes) counted and hashed. A file that begins as a first
// part does gives its header's set code and name, which tell a part of another set.
struct DataFileSeen {
    int named = -1;  // the part number its name gives
    std::uint64_t characters = 0;
    Sha256 sha256{};
    bool header = false;
    SetCode set_code;
    FixedString<Manifest::kMaxSetName> set_name;
};

enum class DataVerdict : std::uint8_t {
    intact,     // its hash is that of the part its name gives
    swapped,    // its hash is another part's
    duplicate,  // another file holds the same part
    damaged,    // its hash is no part's
    truncated,  // no part's, and fewer characters than the part its name gives
    foreign,    // no part's, and its header names another set
};

enum class RecoveryVerdict : std::uint8_t {
    intact,
    damaged,    // its text, payload, manifest or CRC-32 is wrong
    disagrees,  // reads clean, but its manifest is not the set's
    duplicate,  // another file carries the same recovery part
};

struct DataJudged {
    DataVerdict verdict = DataVerdict::damaged;
    int part = -1;  // the part it holds, by its hash (intact, swapped, duplicate)
};

struct RecoveryJudged {
    RecoveryVerdict verdict = RecoveryVerdict::damaged;
    int index = -1;  // the recovery part it is, when intact or a duplicate
};

// What the recovery parts say of a set: which file is which part, what is lost, and whether
// the lost parts can be rebuilt.
struct SetJudgement {
    int manifest_from = -1;  // the recovery file whose manifest is taken; -1: none read clean
    Manifest manifest;
    std::optional<RecoveryLayout> layout;
    std::vector<DataJudged> data;          // one per DataFileSeen, in their order
    std::vector<RecoveryJudged> recovery;  // one per RecoveryFileSeen
    std::vector<int> holder;               // per data part: the file that holds it, or -1
    std::vector<int> lost;                 // the data parts no file holds, ascending
    std::vector<int> recovery_holder;      // per recovery part: the file that is it, or -1
    int intact_recovery = 0;
    int guarantee = 0;         // lost parts always rebuilt with these recovery parts intact
    bool can_rebuild = false;  // every lost part (none lost: true)
    Shortfall shortfall;

    [[nodiscard]] bool usable() const { return layout.has_value(); }
    // Every data part in a file of its own name, every recovery part intact, nothing else.
    [[nodiscard]] bool all_well() const;
    [[nodiscard]] std::vector<bool> recovery_intact() const;
};

// Judges a set by the hashes of its files against the manifest of a recovery file read clean
// (the first, or where recovery parts of another set stand among them, the one most files
// agree with; the others must carry the same bytes). Opens no file; the rebuild check needs
// S bytes for a moment (Rebuilder's plan for one lost part).
SetJudgement judge_set(std::span<const DataFileSeen> data,
                       std::span<const RecoveryFileSeen> recovery);

std::string_view data_verdict_words(DataVerdict verdict);
std::string_view recovery_verdict_words(RecoveryVerdict verdict);

}  // namespace textparts::recovery
