#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recovery/characters.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {

// Computes parity streams [first, first + count) of a set from its data parts' characters,
// taken in part order in pieces of any size (CR, LF and spaces skipped), in one pass. It
// holds count * S bytes of parity, in memory the caller gives; all P streams at once take
// P * S bytes, and a caller short of memory makes several passes of fewer streams.
// Opens no file and allocates only when it is made.
class RecoveryEncoder {
  public:
    enum class Fault : std::uint8_t {
        none,
        part_too_long,   // a part holds more characters than the layout gives it
        part_too_short,  // fewer
        too_many_parts,  // characters after the last data part
        too_few_parts,   // finish() before the last data part ended
    };

    static std::size_t memory_for(const RecoveryLayout& layout, int count) {
        return std::size_t{layout.part_size()} * static_cast<std::size_t>(count);
    }
    // The streams one pass makes within `budget` bytes: at least one, at most P.
    static int streams_per_pass(const RecoveryLayout& layout, std::size_t budget) {
        const std::size_t fit = budget / layout.part_size();
        return static_cast<int>(
            std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(layout.parity_streams())));
    }

    // `parity` holds memory_for(layout, count) bytes.
    RecoveryEncoder(const RecoveryLayout& layout, int first, int count,
                    std::span<std::uint8_t> parity);

    // Characters of the current data part, which ends at end_part().
    void take(const std::uint8_t* begin, const std::uint8_t* end);
    // The same for bytes known to hold no skipped byte, such as the parts a split writes
    // itself: coded as they stand, without the scan.
    void take_characters(const std::uint8_t* begin, const std::uint8_t* end);
    void end_part();
    // After the last part; none once every stream is complete.
    Fault finish();
    [[nodiscard]] Fault fault() const { return fault_; }

    // Parity stream `stream` (first <= stream < first + count), S bytes, once finished.
    [[nodiscard]] std::span<const std::uint8_t> stream(int stream) const;
    [[nodiscard]] int first() const { return first_; }
    [[nodiscard]] int count() const { return count_; }

  private:
    void add(const std::uint8_t* characters, std::size_t length);

    RecoveryLayout layout_;
    int first_;
    int count_;
    std::span<std::uint8_t> parity_;
    std::vector<std::uint8_t> tables_;
    std::vector<std::uint8_t*> outputs_;
    CharacterGather gather_;
    int part_ = 0;
    std::uint32_t offset_ = 0;  // characters of the current part taken so far
    Fault fault_ = Fault::none;
};

}  // namespace textparts::recovery
