#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textparts {

// Packed text read from a set and not yet matched by the text the encoder writes for the
// bytes it decodes to. It is kept as it came, except that a stretch of kLongMarks or more
// '}' (a run record's count field, millions of them before the run's bytes come out of the
// decoder) is kept as a count, so what it holds is bounded by kBytes and kSegments. Text
// that does not fit is left out, all but its first character; codec/checked_decoding.hpp
// says why the difference it looks for never lies there. The text of the piece being taken
// can be lent rather than kept: it is matched where it lies, and only what the encoder has
// not reached by the end of the piece is kept.
class PendingText {
  public:
    static constexpr std::size_t kBytes = std::size_t{1} << 20;
    static constexpr std::size_t kLongMarks = 1024;
    static constexpr std::size_t kSegments = 512;

    // Keeps `text` behind what it holds; false once text had to be left out, from then on.
    bool push(const std::uint8_t* text, std::size_t length) {
        if (left_out_ >= 0) return false;
        const std::uint8_t* p = text;
        const std::uint8_t* const end = text + length;
        while (p < end) {
            const auto left = static_cast<std::size_t>(end - p);
            const auto* mark = static_cast<const std::uint8_t*>(std::memchr(p, kMark, left));
            const std::uint8_t* const stop = mark == nullptr ? end : mark;
            if (stop > p && !keep_literal(p, static_cast<std::size_t>(stop - p))) {
                return leave_out(*p);
            }
            p = stop;
            if (p == end) break;
            const std::size_t marks = marks_at(p, end);
            if (!keep_marks(marks)) return leave_out(kMark);
            p += marks;
        }
        return true;
    }

    // Text that follows what it holds, matched where it lies until keep_lent(), which keeps
    // what is left of it. Nothing is lent once text had to be left out, as push() keeps none.
    void lend(const std::uint8_t* text, std::size_t length) {
        if (left_out_ >= 0) return;
        lent_ = text;
        lent_end_ = text + length;
    }
    // Keeps what the encoder has not matched of the text lent, which the caller may then
    // overwrite; false as push() is.
    bool keep_lent() {
        const std::uint8_t* const rest = lent_;
        const auto length = static_cast<std::size_t>(lent_end_ - lent_);
        lent_ = nullptr;
        lent_end_ = nullptr;
        return length == 0 || push(rest, length);
    }

    // Takes the characters the encoder wrote; false at the first one that differs from the
    // text read (or finds none left), and `matched()`, `expected()` and `found()` then tell
    // where and what. Past what was kept, only the first character left out is known.
    bool match(const std::uint8_t* text, std::size_t length) {
        std::size_t i = 0;
        while (i < length) {
            if (segments_ == 0) {
                if (lent_ == lent_end_) return differs(text[i], left_out_);
                const std::size_t n =
                    std::min(static_cast<std::size_t>(lent_end_ - lent_), length - i);
                const std::size_t same = common_prefix(lent_, text + i, n);
                lent_ += same;
                matched_ += static_cast<std::int64_t>(same);
                if (same < n) return differs(text[i + same], *lent_);
                i += n;
                continue;
            }
            Segment& s = first();
            std::size_t n = 0;
            if (s.marks) {
                while (n < s.length && i + n < length && text[i + n] == kMark) ++n;
                if (n == 0) return differs(text[i], kMark);
            } else {
                n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(s.length, static_cast<std::uint64_t>(length - i)));
                const std::size_t same = common_prefix(bytes_.data() + read_, text + i, n);
                read_ += same;
                matched_ += static_cast<std::int64_t>(same);
                s.length -= same;
                if (same < n) return differs(text[i + same], bytes_[read_]);
                i += n;
                if (s.length == 0) drop_first();
                continue;
            }
            s.length -= n;
            matched_ += static_cast<std::int64_t>(n);
            i += n;
            if (s.length == 0) drop_first();
        }
        return true;
    }

    // Whether text read is still waiting, kept or left out.
    [[nodiscard]] bool holds_text() const {
        return segments_ > 0 || lent_ != lent_end_ || left_out_ >= 0;
    }
    // The first character of the text read not yet matched; -1 when there is none.
    [[nodiscard]] int next_unmatched() const {
        if (segments_ == 0) return lent_ != lent_end_ ? *lent_ : left_out_;
        return segments_at(first_).marks ? kMark : bytes_[read_];
    }
    // At the first difference: the encoder's character and the one read (-1: none left).
    [[nodiscard]] int expected() const { return expected_; }
    [[nodiscard]] int found() const { return found_; }
    // Characters of the text read that the encoder's text has matched so far.
    [[nodiscard]] std::int64_t matched() const { return matched_; }

  private:
    static constexpr std::uint8_t kMark = '}';

    struct Segment {
        bool marks;  // a count of '}' characters, not kept in `bytes_`
        std::uint64_t length;
    };

    bool differs(int expected, int found) {
        expected_ = expected;
        found_ = found;
        return false;
    }
    bool leave_out(std::uint8_t first) {
        left_out_ = first;
        return false;
    }
    Segment& first() { return segments_at(first_); }
    Segment& last() { return segments_at(first_ + segments_ - 1); }
    Segment& segments_at(std::size_t i) { return list_[i % kSegments]; }
    [[nodiscard]] const Segment& segments_at(std::size_t i) const { return list_[i % kSegments]; }

    // A segment of the kind asked for at the end, opened if need be.
    bool open(bool marks) {
        if (segments_ > 0 && last().marks == marks) return true;
        if (segments_ == kSegments) return false;
        segments_at(first_ + segments_) = {marks, 0};
        ++segments_;
        return true;
    }
    void drop_first() {
        first_ = (first_ + 1) % kSegments;
        --segments_;
    }
    // Room for `length` more bytes, the unmatched ones moved to the front if need be.
    bool make_room(std::size_t length) {
        if (kBytes - write_ >= length) return true;
        std::memmove(bytes_.data(), bytes_.data() + read_, write_ - read_);
        write_ -= read_;
        read_ = 0;
        return kBytes - write_ >= length;
    }
    bool keep_literal(const std::uint8_t* text, std::size_t length) {
        if (!make_room(length) || !open(false)) return false;
        std::memcpy(bytes_.data() + write_, text, length);
        write_ += length;
        last().length += length;
        trailing_marks_ = 0;
        return true;
    }
    bool keep_marks(std::size_t count) {
        if (segments_ > 0 && last().marks) {
            last().length += count;
            return true;
        }
        // The '}' at the end of the bytes kept, which this stretch goes on from.
        const std::size_t trailing =
            segments_ == 0
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(trailing_marks_, last().length));
        if (trailing + count < kLongMarks) {
            if (!make_room(count) || !open(false)) return false;
            std::memset(bytes_.data() + write_, kMark, count);
            write_ += count;
            last().length += count;
            trailing_marks_ = trailing + count;
            return true;
        }
        if (trailing > 0 && trailing == last().length) {
            write_ -= trailing;
            last() = {true, trailing + count};
        } else {
            if (segments_ == kSegments) return false;
            write_ -= trailing;
            if (segments_ > 0) last().length -= trailing;
            segments_at(first_ + segments_) = {true, trailing + count};
            ++segments_;
        }
        trailing_marks_ = 0;
        return true;
    }
    // The '}' at the start of [text, end), eight at a time.
    static std::size_t marks_at(const std::uint8_t* text, const std::uint8_t* end) {
        constexpr std::uint64_t kMarks = 0x0101010101010101U * kMark;
        const std::uint8_t* p = text;
        for (; end - p >= 8; p += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (word != kMarks) break;
        }
        while (p < end && *p == kMark) ++p;
        return static_cast<std::size_t>(p - text);
    }
    // Eight bytes at a time: the C library of the page's build compares a byte at a time,
    // which took a fifth of a join.
    static std::size_t common_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
#ifndef __EMSCRIPTEN__
        // Nearly always all of them: the C library compares those a vector at a time.
        if (std::memcmp(a, b, n) == 0) return n;
#endif
        std::size_t i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
                std::uint64_t x = 0;
                std::uint64_t y = 0;
                std::memcpy(&x, a + i, sizeof x);
                std::memcpy(&y, b + i, sizeof y);
                if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
            }
        }
        while (i < n && a[i] == b[i]) ++i;
        return i;
    }

    std::array<std::uint8_t, kBytes> bytes_;  // only what was written is read
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::size_t trailing_marks_ = 0;  // '}' at the end of the last segment, when it is bytes
    std::array<Segment, kSegments> list_{};
    std::size_t first_ = 0;
    std::size_t segments_ = 0;
    // The text lent and not yet matched, behind all that is kept.
    const std::uint8_t* lent_ = nullptr;
    const std::uint8_t* lent_end_ = nullptr;
    int left_out_ = -1;  // the first character that could not be kept
    std::int64_t matched_ = 0;
    int expected_ = -1;
    int found_ = -1;
};

}  // namespace textparts
