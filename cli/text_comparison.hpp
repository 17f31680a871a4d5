#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace textparts::cli {

// Compares two character streams that arrive in pieces, each at its own pace, and finds the
// first place where they differ. Only the stretch one side is ahead by is kept, as runs of
// equal characters, so a long run of run marks costs one entry.
class TextComparison {
  public:
    enum class Side { actual, expected };

    struct Mismatch {
        std::int64_t position;
        int expected;  // -1: that side has ended
        int found;
    };

    void add(Side side, std::span<const std::uint8_t> text);
    // The expected side has ended: an actual character beyond it differs at once, so that
    // nothing piles up behind it.
    void expected_ended() { expected_ended_ = true; }
    // Both sides are complete: what is left over on one side is a difference too.
    void finish();
    [[nodiscard]] const std::optional<Mismatch>& mismatch() const { return mismatch_; }

  private:
    struct Run {
        std::uint8_t character;
        std::int64_t count;
    };
    void add_run(Side side, Run run);
    void record(int expected, int found);

    std::vector<Run> ahead_;  // from ahead_begin_ on
    std::size_t ahead_begin_ = 0;
    Side ahead_side_ = Side::actual;
    std::int64_t matched_ = 0;
    bool expected_ended_ = false;
    std::optional<Mismatch> mismatch_;
};

}  // namespace textparts::cli
