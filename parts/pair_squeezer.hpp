#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/chunk.hpp"
#include "parts/part_kernels.hpp"

namespace textparts {

// Squeezes packed text into the bodies of part files: two equal characters become one pair
// symbol, taken greedily from the left, and a new part is due each time the characters put
// into the set (header included) reach another multiple of the part size. No file is
// touched; the caller writes `out` and opens the parts when a call asks for it.
class PairSqueezer {
  public:
    enum class Step {
        need_input,  // all of the piece is taken
        flush,       // `out` is full: write it, set it empty and call again
        cut,         // write `out`, close the part and open the next one, then call again
        end,         // the text ended: write `out`, then the closing() characters
        bad_pair,    // two equal characters in a row that have no pair symbol
    };

    // `header_length` characters are in the first part before its body begins. Once
    // `part_limit` parts are open, the last one takes the rest however long it gets.
    PairSqueezer(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length);

    // Takes characters from [in, end), advancing `in`.
    Step squeeze(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);

    struct Closing {
        std::array<std::uint8_t, 2> characters;
        std::size_t length;
    };
    // What closes the set behind `out`: the pending character, if any, and the end mark. A
    // text that runs out without an end mark is closed the same way.
    [[nodiscard]] Closing closing() const;

    [[nodiscard]] std::int64_t part_index() const { return part_index_; }

  private:
    Step start_next_part();
    std::optional<Step> due(const OutBuffer& out);
    [[nodiscard]] bool cut_due() const {
        return written_ >= next_cut_at_ && part_index_ < last_part_index_;
    }

    std::int64_t part_size_;
    std::int64_t last_part_index_;
    std::int64_t written_;
    std::int64_t next_cut_at_;
    std::int64_t part_index_ = 0;
    int pending_ = -1;
    bool cut_waiting_ = false;  // a cut fell due when `out` had to be written first
    PartKernels kernels_;
};

}  // namespace textparts
