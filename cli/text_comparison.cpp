/*
 * Cuts each piece into runs of equal characters and cancels them against the runs the other side
 * is ahead by. Only one side is ahead at a time, so one queue serves both. matched_ counts the
 * characters that agreed, which makes it the zero-based position of the first mismatch; after
 * that, further text is ignored.
 */
#include "cli/text_comparison.hpp"

#include <algorithm>

namespace textparts::cli {

void TextComparison::record(int expected, int found) {
    mismatch_ = Mismatch{matched_, expected, found};
    ahead_.clear();
    ahead_begin_ = 0;
}

void TextComparison::add(Side side, std::span<const std::uint8_t> text) {
    std::size_t at = 0;
    while (at < text.size() && !mismatch_) {
        const std::uint8_t c = text[at];
        std::size_t end = at + 1;
        while (end < text.size() && text[end] == c) ++end;
        add_run(side, Run{c, static_cast<std::int64_t>(end - at)});
        at = end;
    }
}

void TextComparison::add_run(Side side, Run run) {
    while (run.count > 0 && ahead_begin_ < ahead_.size() && ahead_side_ != side) {
        Run& front = ahead_[ahead_begin_];
        if (front.character != run.character) {
            const int mine = run.character;
            const int theirs = front.character;
            record(side == Side::expected ? mine : theirs, side == Side::actual ? mine : theirs);
            return;
        }
        // With 5 equal characters waiting and 3 arriving, 3 match, 2 stay in front and the
        // arriving run is used up.
        const std::int64_t both = std::min(front.count, run.count);
        front.count -= both;
        run.count -= both;
        matched_ += both;
        if (front.count == 0) ++ahead_begin_;
    }
    if (run.count == 0) return;
    // What is left of the run has met no expected text, and none will come.
    if (side == Side::actual && expected_ended_) {
        record(-1, run.character);
        return;
    }
    if (ahead_begin_ == ahead_.size()) {
        ahead_.clear();
        ahead_begin_ = 0;
        ahead_side_ = side;
    } else if (ahead_begin_ > 4096 && ahead_begin_ * 2 > ahead_.size()) {
        // Used-up entries are dropped in bulk, once they outnumber the live ones, so that the
        // moving costs little per run.
        ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_begin_));
        ahead_begin_ = 0;
    }
    // The last entry is still live, because a fully used queue was cleared above.
    if (!ahead_.empty() && ahead_.back().character == run.character) {
        ahead_.back().count += run.count;
    } else {
        ahead_.push_back(run);
    }
}

void TextComparison::finish() {
    if (mismatch_ || ahead_begin_ == ahead_.size()) return;
    const int left = ahead_[ahead_begin_].character;
    if (ahead_side_ == Side::actual) {
        record(-1, left);
    } else {
        record(left, -1);
    }
}

}  // namespace textparts::cli
