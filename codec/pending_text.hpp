#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textparts {

// Packed text read from a set and not yet matched by the text the encoder writes for the
// bytes it decodes to. Most of it is matched within a buffer or two and is kept as it came;
// a run record's count field, though, is millions of '}' characters long before the run's
// bytes come out of the decoder, so a stretch of '}' that would not fit is kept as a count.
class PendingText {
  public:
    // False when there is no room left; the text is then no longer checked.
    bool push(const std::uint8_t* text, std::size_t length) {
        std::size_t i = 0;
        while (i < length) {
            if (segments_ > 0 && last().marks && text[i] == kMark) {
                i += take_marks(text + i, length - i, last().length);
                continue;
            }
            if (room() < length - i) make_room();
            if (room() >= length - i) {
                append_literal(text + i, length - i);
                return true;
            }
            // Still no room: only a stretch of '}' can go on, as a count.
            if (text[i] != kMark || !add_segment(true)) return false;
        }
        return true;
    }

    // Takes the characters the encoder wrote; false at the first one that differs from the
    // text read (or finds none left), and `matched()`, `expected()` and `found()` then tell
    // where and what.
    bool match(const std::uint8_t* text, std::size_t length) {
        std::size_t i = 0;
        while (i < length) {
            if (segments_ == 0) return differs(text[i], -1);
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

    [[nodiscard]] bool empty() const { return segments_ == 0; }
    // The first character of the text read not yet matched; -1 when there is none.
    [[nodiscard]] int next_unmatched() const {
        if (segments_ == 0) return -1;
        return segments_at(first_).marks ? kMark : bytes_[read_];
    }
    // At the first difference: the encoder's character and the one read (-1: none left).
    [[nodiscard]] int expected() const { return expected_; }
    [[nodiscard]] int found() const { return found_; }
    // Characters of the text read that the encoder's text has matched so far.
    [[nodiscard]] std::int64_t matched() const { return matched_; }

  private:
    static constexpr std::uint8_t kMark = '}';
    // The text read waits for the decoder's buffer and the piece being read: under 600 KB.
    static constexpr std::size_t kBytes = 1u << 20;
    static constexpr std::size_t kSegments = 256;

    struct Segment {
        bool marks;  // a count of '}' characters, not kept in `bytes_`
        std::uint64_t length;
    };

    bool differs(int expected, int found) {
        expected_ = expected;
        found_ = found;
        return false;
    }
    Segment& first() { return segments_at(first_); }
    Segment& last() { return segments_at(first_ + segments_ - 1); }
    Segment& segments_at(std::size_t i) { return list_[i % kSegments]; }
    [[nodiscard]] const Segment& segments_at(std::size_t i) const { return list_[i % kSegments]; }
    [[nodiscard]] std::size_t room() const { return kBytes - write_; }

    bool add_segment(bool marks) {
        if (segments_ == kSegments) return false;
        segments_at(first_ + segments_) = {marks, 0};
        ++segments_;
        return true;
    }
    void drop_first() {
        first_ = (first_ + 1) % kSegments;
        --segments_;
    }
    std::size_t take_marks(const std::uint8_t* text, std::size_t length, std::uint64_t& count) {
        std::size_t n = 0;
        while (n < length && text[n] == kMark) ++n;
        count += n;
        return n;
    }
    void append_literal(const std::uint8_t* text, std::size_t length) {
        if (segments_ == 0 || last().marks) {
            if (!add_segment(false)) return;
        }
        std::memcpy(bytes_.data() + write_, text, length);
        write_ += length;
        last().length += length;
    }
    // Moves the unmatched bytes to the front, and turns '}' characters at the end of the
    // last stretch into a count.
    void make_room() {
        if (segments_ > 0 && !last().marks) {
            std::size_t marks = 0;
            while (marks < last().length && bytes_[write_ - 1 - marks] == kMark) ++marks;
            if (marks > 0 && (marks < last().length ? add_segment(true) : true)) {
                write_ -= marks;
                if (last().marks) {
                    segments_at(first_ + segments_ - 2).length -= marks;
                    last().length = marks;
                } else {
                    last() = {true, marks};
                }
            }
        }
        std::memmove(bytes_.data(), bytes_.data() + read_, write_ - read_);
        write_ -= read_;
        read_ = 0;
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
    std::array<Segment, kSegments> list_{};
    std::size_t first_ = 0;
    std::size_t segments_ = 0;
    std::int64_t matched_ = 0;
    int expected_ = -1;
    int found_ = -1;
};

}  // namespace textparts
