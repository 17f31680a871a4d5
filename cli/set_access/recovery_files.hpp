#pragma once
// A set's recovery parts on disk (NAME.r00.txt, ...): read, held to the manifest they carry
// with the set's data part files, and used to rebuild what is lost.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/set_access/set_reader.hpp"
#include "common/chunk.hpp"
#include "recovery/set_check.hpp"

namespace textparts::cli {

struct RecoverySetFiles {
    std::string prefix;
    std::vector<std::string> data_paths;  // beside `data`
    std::vector<recovery::DataFileSeen> data;
    std::vector<std::string> recovery_paths;  // beside `recovery`
    std::vector<recovery::RecoveryFileSeen> recovery;
    recovery::SetJudgement judged;

    // The file that holds data part `part`, or "".
    [[nodiscard]] std::string holder_of(int part) const;
};

// Whether any NAME.rNN.txt stands beside the set.
bool recovery_parts_beside(const SetLocation& set);

// Reads every data part file and recovery part file of the set and judges them; false when a
// file could not be read (complained about).
bool read_recovery_set(const SetLocation& set, Chunk& chunk, RecoverySetFiles& files);

// Rebuilds the lost data parts from the intact files, a few at a time within `budget` bytes,
// handing each to `rebuilt(part, characters)`, which answers false to stop. False when a
// file could not be read again or did not come in full (complained about), or `rebuilt`
// stopped.
bool rebuild_lost_parts(const RecoverySetFiles& files, Chunk& chunk, std::size_t budget,
                        const std::function<bool(int, std::span<const std::uint8_t>)>& rebuilt);

// Makes recovery parts `wanted` again from the data parts (`part_files`: the file of each, in
// part order): each one's text goes into the sink `open(r)` gives (nullptr: stop), and
// `written(r)` follows it (false: stop). All parity streams in one pass over the data parts
// where they fit in `budget`, else a pass for each part. False when a file could not be read
// or was not what the judgement found (complained about) or the caller stopped.
bool remake_recovery_parts(const RecoverySetFiles& files,
                           const std::vector<std::string>& part_files, Chunk& chunk,
                           std::size_t budget, const std::vector<int>& wanted,
                           const std::function<ByteSink*(int)>& open,
                           const std::function<bool(int)>& written);

// The memory a join or a repair rebuilds in at once.
inline constexpr std::size_t kRebuildBudget = std::size_t{64} << 20;

}  // namespace textparts::cli
