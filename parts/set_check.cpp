#include "parts/set_check.hpp"

#include <algorithm>
#include <array>

namespace textparts {

namespace {

bool is_line_break(std::uint8_t c) {
    return c == '\r' || c == '\n';
}

// The bytes that are no CR or LF. Every byte of a set passes here, so the line breaks of
// 16 bytes at a time are counted in 16 lanes of a byte each, which the compiler makes
// vector steps of, and the lanes summed before they can overflow.
std::int64_t characters_in(const std::uint8_t* begin, const std::uint8_t* end) {
    constexpr std::size_t kLanes = 16;
    constexpr std::size_t kMostBlocks = 255;  // a lane's count fits a byte
    std::int64_t breaks = 0;
    const std::uint8_t* p = begin;
    while (static_cast<std::size_t>(end - p) >= kLanes) {
        const std::size_t blocks =
            std::min(static_cast<std::size_t>(end - p) / kLanes, kMostBlocks);
        std::array<std::uint8_t, kLanes> lanes{};
        for (std::size_t block = 0; block < blocks; ++block, p += kLanes) {
            for (std::size_t i = 0; i < kLanes; ++i) {
                lanes[i] = static_cast<std::uint8_t>(lanes[i] + (is_line_break(p[i]) ? 1 : 0));
            }
        }
        for (const std::uint8_t lane : lanes) breaks += lane;
    }
    breaks += std::count_if(p, end, is_line_break);
    return (end - begin) - breaks;
}

}  // namespace

std::optional<int> grown_part(const std::vector<SetFault>& faults) {
    const auto grown = std::find_if(faults.begin(), faults.end(), [](const SetFault& fault) {
        return fault.kind == SetFault::Kind::overlong;
    });
    if (grown == faults.end()) return std::nullopt;
    return grown->part;
}

SetCheck::Feed SetCheck::fault(SetFault fault) {
    faults_.push_back(fault);
    return Feed::fault;
}

bool HeaderCheck::read(const std::uint8_t*& next, const std::uint8_t* end) {
    using Field = SetFault::HeaderField;
    while (next < end && !done_) {
        const std::uint8_t c = *next;
        const std::uint8_t* one = next;
        const HeaderReader::Step step = reader_.read(one, next + 1);
        if (step == HeaderReader::Step::failed) {
            byte_ = c;
            if (taken_ < part_format::kSetCodeAt) {
                refused_ = Field::magic;
            } else if (taken_ < part_format::kNameLengthAt) {
                refused_ = Field::set_code;
            } else if (taken_ == part_format::kNameLengthAt) {
                refused_ = Field::name_length;
            } else {
                refused_ = Field::name_character;
            }
            return false;
        }
        next = one;
        if (c != '\r' && c != '\n') {
            if (taken_ >= part_format::kSetCodeAt && taken_ < part_format::kNameLengthAt) {
                set_code_[taken_ - part_format::kSetCodeAt] = static_cast<char>(c);
            }
            ++taken_;
        }
        done_ = step == HeaderReader::Step::complete;
    }
    return true;
}

SetFault HeaderCheck::fault(int part) const {
    SetFault refused{.kind = SetFault::Kind::bad_header, .part = part};
    refused.header = refused_;
    refused.byte = byte_;
    refused.status = reader_.failure();
    return refused;
}

std::size_t HeaderCheck::taken_code() const {
    if (taken_ <= part_format::kSetCodeAt) return 0;
    return std::min(taken_ - part_format::kSetCodeAt, set_code_.size());
}

void SetCheck::count_behind(const std::uint8_t* from, const std::uint8_t* end) {
    if (behind_.count == 0) {
        const std::uint8_t* first =
            std::find_if(from, end, [](std::uint8_t c) { return c != '\r' && c != '\n'; });
        behind_.first_behind = offset_ + (first - from);
    }
    behind_.count += characters_in(from, end);
}

// Where in this part's file its character count first goes past part 00's: the first byte
// of what a part grown at its end holds beyond the others.
void SetCheck::note_extra(const std::uint8_t* begin, const std::uint8_t* end, std::int64_t before) {
    const auto part = static_cast<std::size_t>(part_);
    const std::int64_t first = characters_[0];
    if (part_ == 0 || past_first_[part] >= 0 || characters_[part] <= first) return;
    std::int64_t held = before;
    for (const std::uint8_t* p = begin; p != end; ++p) {
        if (*p == '\r' || *p == '\n') continue;
        if (++held > first) {
            past_first_[part] = bytes_[part] + (p - begin);
            return;
        }
    }
}

SetCheck::Feed SetCheck::feed(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto part = static_cast<std::size_t>(part_);
    const std::int64_t before = characters_[part];
    characters_[part] += characters_in(begin, end);
    note_extra(begin, end, before);
    bytes_[part] += end - begin;
    if (ended_) {
        count_behind(begin, end);
        offset_ += end - begin;
        return Feed::ended;
    }
    const std::uint8_t* next = begin;
    if (!header_.complete()) {
        if (!header_.read(next, end)) return fault(header_.fault(part_));
        if (!header_.complete()) {
            offset_ += end - begin;
            return Feed::more;
        }
    }
    const std::uint8_t* const stopped = expander_.take(next, end);
    const std::int64_t at = offset_ + (stopped - begin);
    switch (expander_.end()) {
        case Expander::End::ran_out:
        case Expander::End::source_failed:
            offset_ += end - begin;
            return Feed::more;
        case Expander::End::done:
            ended_ = true;
            behind_ = SetFault{.kind = SetFault::Kind::behind_end, .part = part_};
            behind_.offset = at - 1;
            offset_ = at;
            count_behind(stopped, end);
            offset_ += end - stopped;
            return Feed::ended;
        case Expander::End::bad_byte: {
            SetFault refused{.kind = SetFault::Kind::bad_byte, .part = part_};
            refused.byte = *stopped;
            refused.offset = at;
            return fault(refused);
        }
        case Expander::End::sink_failed:
            break;
    }
    // A failed output is the caller's to tell; damage is the set's. A part before this one
    // that came short (an empty or cut-short download) is the likelier cause and is named
    // first: those parts are whole, and none of them is the last.
    if (!text_.damaged()) return Feed::output_failed;
    check_lengths(false);
    // Damage behind a grown part follows from it, and is not told apart.
    if (grown_part(faults_).value_or(part_ + 1) <= part_) return Feed::fault;
    return fault(SetFault{.kind = SetFault::Kind::damaged_text, .part = part_});
}

bool SetCheck::part_done() {
    if (header_.complete()) return true;
    (void)fault(header_.fault(part_));
    return false;
}

void SetCheck::next_part() {
    ++part_;
    offset_ = 0;
    past_first_[static_cast<std::size_t>(part_)] = -1;
    text_starts_[static_cast<std::size_t>(part_)] = text_written_ + expander_.held();
}

void SetCheck::missing(int part, int later) {
    (void)fault(missing_part(part, later));
}

void SetCheck::no_end_mark() {
    (void)fault(SetFault{.kind = SetFault::Kind::no_end_mark, .part = part_});
}

// Every part but the last holds the same number of characters. That number is the one most
// of them hold, so that one part grown by a character is named, not every other part; a
// tie goes to the larger, since a download cut short is likelier than one grown.
void SetCheck::check_lengths(bool last_too) {
    if (part_ < 1) return;
    const auto first = characters_.begin();
    const auto last = first + part_;
    std::int64_t full = 0;
    std::ptrdiff_t most = 0;
    for (auto held = first; held != last; ++held) {
        const std::ptrdiff_t times = std::count(first, last, *held);
        if (times > most || (times == most && *held > full)) {
            full = *held;
            most = times;
        }
    }
    for (int number = 0; number <= part_; ++number) {
        const std::int64_t held = characters_[static_cast<std::size_t>(number)];
        // The last part may hold two more: a character the splitter held back, and the end
        // mark, neither of which a part's size counts.
        const bool is_last = number == part_;
        if (held == full || (is_last && (!last_too || held <= full + 2))) continue;
        SetFault uneven{.kind = held < full ? SetFault::Kind::truncated : SetFault::Kind::overlong,
                        .part = number};
        uneven.count = held;
        uneven.full = full;
        if (held > full) uneven.offset = extra_offset(number, full);
        faults_.push_back(uneven);
    }
}

// The byte of part `part`'s file where it first holds more than `full` characters: exact
// where the part has no line breaks, or where `full` is part 00's count; -1 otherwise.
std::int64_t SetCheck::extra_offset(int part, std::int64_t full) const {
    const auto number = static_cast<std::size_t>(part);
    if (bytes_[number] == characters_[number]) return full;
    if (part > 0 && full == characters_[0]) return past_first_[number];
    return -1;
}

void SetCheck::check_encoding() {
    const auto mismatch = text_.mismatch();
    if (!mismatch) return;
    const auto after = std::upper_bound(text_starts_.begin() + 1, text_starts_.begin() + part_ + 1,
                                        mismatch->position);
    const auto part = static_cast<int>(after - text_starts_.begin()) - 1;
    // Text that no longer matches behind a grown part follows from it.
    if (grown_part(faults_).value_or(part + 1) <= part) return;
    SetFault changed{.kind = SetFault::Kind::not_encoder_text, .part = part};
    changed.position = mismatch->position;
    changed.offset = mismatch->position - text_starts_[static_cast<std::size_t>(part)];
    changed.count = -1;  // the byte of its file: a reader of the file finds it
    changed.expected = mismatch->expected;
    changed.found = mismatch->found;
    faults_.push_back(changed);
}

bool SetCheck::finish() {
    if (!text_.finish()) return false;
    if (behind_.count > 0) faults_.push_back(behind_);
    // A last part may hold all the rest: a split stops cutting at its part limit. Only with
    // parts after it is one that holds more than the others taken as grown by them, and
    // named before they are, as strays.
    const bool parts_after =
        std::any_of(strays_.begin() + part_ + 1, strays_.end(), [](bool stray) { return stray; });
    check_lengths(parts_after);
    for (int number = part_ + 1; number < part_format::kMaxParts; ++number) {
        if (!strays_[static_cast<std::size_t>(number)]) continue;
        faults_.push_back(SetFault{.kind = SetFault::Kind::stray, .part = number, .other = part_});
    }
    check_encoding();
    return true;
}

}  // namespace textparts
