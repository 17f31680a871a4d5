#include "sets/pasted_text.hpp"

#include <algorithm>
#include <cstring>

#include "parts/part_format.hpp"
#include "sets/size_levels.hpp"

namespace textparts {

namespace {

bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t';
}

bool is_line_end(std::uint8_t c) {
    return c == '\n' || c == '\r';
}

bool same_letter(std::uint8_t c, char lower) {
    return c == static_cast<std::uint8_t>(lower) ||
           c == static_cast<std::uint8_t>(lower - ('a' - 'A'));
}

// Spaces, tabs and non-breaking spaces (a lone 0xA0, or C2 A0 as UTF-8) off both ends.
void trim_blanks(const std::uint8_t*& begin, const std::uint8_t*& end) {
    for (;;) {
        if (begin < end && (is_space(*begin) || *begin == 0xA0)) {
            ++begin;
        } else if (end - begin >= 2 && begin[0] == 0xC2 && begin[1] == 0xA0) {
            begin += 2;
        } else {
            break;
        }
    }
    while (begin < end && (is_space(end[-1]) || end[-1] == 0xA0)) {
        end -= end - begin >= 2 && end[-2] == 0xC2 && end[-1] == 0xA0 ? 2 : 1;
    }
}

const auto* const kMagicBytes = reinterpret_cast<const std::uint8_t*>(part_format::kMagic.data());

PastedPiece more() {
    return {};
}

PastedPiece bytes(const std::uint8_t* begin, const std::uint8_t* end) {
    return {.kind = PastedPiece::Kind::bytes, .bytes = Bytes(begin, end)};
}

}  // namespace

PastedPiece PastedText::take(Bytes& input) {
    while (!input.empty() || line_ == Line::giving) {
        if (line_ == Line::giving) {
            const PastedPiece piece = give_held();
            if (piece.kind != PastedPiece::Kind::more) return piece;
            continue;
        }
        const std::uint8_t* at = input.data();
        const std::uint8_t* const end = at + input.size();
        if (after_cr_) {
            after_cr_ = false;
            if (*at == '\n') {
                input = input.subspan(1);
                continue;
            }
        }
        if (end_line_over_) {
            input = {};
            break;
        }
        const std::uint8_t* const stop = std::find_if(at, end, is_line_end);
        if (line_ == Line::held) {
            const auto wanted = static_cast<std::size_t>(stop - at);
            const std::size_t copied = std::min(wanted, kHeld - held_count_);
            std::memcpy(held_.data() + held_count_, at, copied);
            held_count_ += copied;
            input = input.subspan(copied);
            if (copied < wanted) {
                classify(false);
                continue;
            }
            if (stop == end) break;
            take_line_end(input);
            classify(true);
            continue;
        }
        // A passing line: its text straight from the input, spaces held back in case the
        // line ends after them.
        const std::uint8_t* text_end = stop;
        while (text_end > at && is_space(text_end[-1])) --text_end;
        if (text_end > at && spaces_held_ > 0) {
            const std::size_t spaces = spaces_held_;
            spaces_held_ = 0;
            if (gives_spaces()) return give_text(spaces_.data(), spaces_.data() + spaces);
        }
        if (text_end > at) {
            const std::uint8_t* consumed = text_end;
            const PastedPiece piece = part_text(at, text_end, consumed);
            input = input.subspan(static_cast<std::size_t>(consumed - at));
            if (piece.kind != PastedPiece::Kind::more) return piece;
            continue;
        }
        // Only spaces up to the line end or the end of the input.
        const auto spaces = static_cast<std::size_t>(stop - at);
        if (spaces_held_ + spaces > kHeld) {
            // So many are no line's trailing spaces: they go out as they are.
            input = input.subspan(spaces);
            if (gives_spaces()) return give_text(at, stop);
            continue;
        }
        std::memcpy(spaces_.data() + spaces_held_, at, spaces);
        spaces_held_ += spaces;
        input = input.subspan(spaces);
        if (stop == end) break;
        take_line_end(input);
        end_line();
    }
    return more();
}

PastedPiece PastedText::finish() {
    if (finished_) return {.kind = PastedPiece::Kind::end, .bytes = {}};
    if (line_ == Line::giving) {
        const PastedPiece piece = give_held();
        if (piece.kind != PastedPiece::Kind::more) return piece;
    }
    if (line_ == Line::held && !end_line_over_) {
        classify(true);
        if (line_ == Line::giving) return finish();
    }
    if (line_ == Line::passing) end_line();
    finished_ = true;
    return {.kind = PastedPiece::Kind::end, .bytes = {}};
}

int PastedText::part_count() const {
    if (!header_found()) return 0;
    if (breaks_ == 0) return total_length_ <= kSmallestPartSize ? 1 : 0;
    if (uneven_ || part_length_ > full_length_) return 0;
    return breaks_ + 1;
}

void PastedText::take_line_end(Bytes& input) {
    after_cr_ = input.front() == '\r';
    input = input.subspan(1);
}

// The start of a line is held until it is known what the line is.
void PastedText::classify(bool complete) {
    const std::uint8_t* p = held_.data();
    const std::uint8_t* e = p + held_count_;
    // Quote marks are dropped before the header, and after it only in a quoted reply (one
    // whose header's line was quoted): elsewhere a '>' is a part byte. Inside the header of
    // a text that is not quoted a line stands as it is: a blank or a '>' at its ends may be
    // the name's own, and the channel's reading skips what it must there.
    const bool in_header = header_found() && !header_complete();
    int marks = 0;
    if (!in_header || quoted_text_) {
        while (p < e && is_space(*p)) ++p;
        if (!header_found() || quoted_text_) marks = drop_quote_marks(p, e, complete);
    }
    this_line_quoted_ = marks > 0;
    // The line that completes the magic holds the header: never a label, and no blank of
    // the header trimmed off its end, since a set with an empty name has a space as its
    // length character.
    const std::uint8_t* const magic_end = header_found() ? nullptr : after_magic(p, e);
    const bool header_line = magic_end != nullptr;
    if (complete) {
        const std::uint8_t* kept = p;
        if (header_line) kept = header_end(magic_end, e, 0, 0);
        if (in_header) kept = header_end(p, e, header_taken_, header_length_);
        while (e > kept && is_space(e[-1])) --e;
    }
    if (complete) {
        const bool header_started = header_found();
        if (p == e) {
            if (header_started) separated_ = true;
            end_line();
            return;
        }
        // A label or a name is told by its words alone: a non-breaking space at the line's
        // ends, which the channel skips as it does a space, is no word.
        const std::uint8_t* words = p;
        const std::uint8_t* words_end = e;
        trim_blanks(words, words_end);
        if (!in_header && !header_line &&
            (is_label(words, words_end) || (header_started && names_a_part(words, words_end)))) {
            if (header_started) separated_ = true;
            end_line();
            return;
        }
    }
    give_from_ = p;
    give_to_ = e;
    held_complete_ = complete;
    line_ = Line::giving;
}

// Quote marks off the line's start, which `p` moves past; the marks.
int PastedText::drop_quote_marks(const std::uint8_t*& p, const std::uint8_t* e,
                                 bool complete) const {
    int marks = 0;
    while (p < e && *p == '>') {
        const std::uint8_t* q = p;
        while (q < e && *q == '>') ++q;
        if (q < e && is_space(*q)) {
            ++marks;
            p = q;
            while (p < e && is_space(*p)) ++p;
            continue;
        }
        // '>' alone: a quoted blank line where quoting goes on, or where marks are many.
        if (q == e && complete && (marks > 0 || last_line_quoted_ || q - p > 1)) {
            ++marks;
            p = q;
        }
        break;
    }
    return marks;
}

PastedPiece PastedText::give_held() {
    if (give_from_ < give_to_) {
        const std::uint8_t* consumed = give_to_;
        const PastedPiece piece = part_text(give_from_, give_to_, consumed);
        give_from_ = consumed;
        if (piece.kind != PastedPiece::Kind::more) return piece;
        if (give_from_ < give_to_) return give_held();
    }
    if (held_complete_) {
        end_line();
    } else {
        line_ = Line::passing;
    }
    return more();
}

// Where in [begin, end) the magic, as far as it is matched, is completed: just after it, or
// nullptr.
const std::uint8_t* PastedText::after_magic(const std::uint8_t* begin,
                                            const std::uint8_t* end) const {
    std::size_t matched = magic_matched_;
    for (const std::uint8_t* p = begin; p < end; ++p) {
        matched = match_magic(matched, *p);
        if (matched == kMagicLength) return p + 1;
    }
    return nullptr;
}

// Where the header ends in [from, end), counted as part_text counts it from `taken`
// characters after the magic and the `length` they give (0 when not yet known); `end` when
// it goes on past the line.
const std::uint8_t* PastedText::header_end(const std::uint8_t* from, const std::uint8_t* end,
                                           std::size_t taken, std::size_t length) {
    for (; from < end; ++from) {
        if (length > 0 && taken >= length) return from;
        if (skipped_in_header(taken, *from)) continue;
        if (taken == kFixedAfterMagic - 1) {
            length = kFixedAfterMagic + static_cast<std::size_t>(std::max(*from - ' ', 0));
        }
        ++taken;
    }
    return length > 0 && taken >= length ? from : end;
}

// What the channel's reading skips at `taken` characters after the magic: blanks in the set
// code, a space in the name, nothing in the length character.
bool PastedText::skipped_in_header(std::size_t taken, std::uint8_t c) {
    if (taken < kFixedAfterMagic - 1) return is_space(c) || c == 0xA0;
    return taken >= kFixedAfterMagic && c == ' ';
}

std::size_t PastedText::match_magic(std::size_t matched, std::uint8_t c) {
    if (c == kMagicBytes[matched]) return matched + 1;
    return c == kMagicBytes[0] ? 1 : 0;
}

// A line of part text from `begin` on: what goes out of [begin, end) first, and in
// `consumed` how far that takes it. Bytes before the magic are dropped.
PastedPiece PastedText::part_text(const std::uint8_t* begin, const std::uint8_t* end,
                                  const std::uint8_t*& consumed) {
    if (!header_found()) {
        for (const std::uint8_t* p = begin; p < end; ++p) {
            magic_matched_ = match_magic(magic_matched_, *p);
            if (header_found()) {
                consumed = p + 1;
                line_gave_text_ = true;
                magic_line_ = true;
                quoted_text_ = this_line_quoted_;
                return give_text(kMagicBytes, kMagicBytes + kMagicLength);
            }
        }
        consumed = end;
        return more();
    }
    if (!line_gave_text_) {
        line_gave_text_ = true;
        const bool broken = separated_ || (line_broke_ && first_line_ == 1);
        separated_ = false;
        line_broke_ = false;
        if (broken && !ended_ && header_complete() && part_length_ > 0) {
            count_part_ended();
            ++breaks_;
            part_length_ = 0;
            consumed = begin;
            return {.kind = PastedPiece::Kind::part_break, .bytes = {}};
        }
    }
    const std::uint8_t* body = begin;
    while (body < end && !header_complete()) {
        if (skipped_in_header(header_taken_, *body)) {
            ++body;
            continue;
        }
        if (header_taken_ == kFixedAfterMagic - 1) {
            const int length = *body - ' ';
            header_length_ = kFixedAfterMagic + static_cast<std::size_t>(std::max(length, 0));
        } else if (header_taken_ >= kFixedAfterMagic) {
            const std::size_t at = header_taken_ - kFixedAfterMagic;
            if (at < name_.size()) name_[at] = *body;
        }
        ++header_taken_;
        ++body;
    }
    if (!ended_ && std::find(body, end, packed::kEndMark) != end) ended_ = true;
    consumed = end;
    return give_text(begin, end);
}

PastedPiece PastedText::give_text(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto length = static_cast<std::int64_t>(end - begin);
    part_length_ += length;
    total_length_ += length;
    if (magic_line_) magic_line_length_ += length;
    return bytes(begin, end);
}

void PastedText::end_line() {
    if (line_gave_text_) line_broke_ = true;
    if (magic_line_) {
        magic_line_ = false;
        first_line_ = magic_line_length_ > kWrappedLine ? 1 : 0;
    }
    if (ended_) end_line_over_ = true;
    last_line_quoted_ = this_line_quoted_;
    this_line_quoted_ = false;
    line_gave_text_ = false;
    held_count_ = 0;
    spaces_held_ = 0;
    line_ = Line::held;
}

// Spaces inside a line of part text go on, for the set check to refuse; leading ones and
// those before the magic do not.
bool PastedText::gives_spaces() const {
    return header_found() && line_gave_text_;
}

bool PastedText::header_complete() const {
    return header_found() && header_length_ > 0 && header_taken_ >= header_length_;
}

// Words between spaces, none as long as a whole part.
bool PastedText::is_label(const std::uint8_t* begin, const std::uint8_t* end) {
    if (std::find_if(begin, end, is_space) == end) return false;
    std::int64_t word = 0;
    for (const std::uint8_t* p = begin; p < end; ++p) {
        word = is_space(*p) ? 0 : word + 1;
        if (word >= kSmallestPartSize) return false;
    }
    return true;
}

// The set's name, two digits, ".txt" and perhaps a colon: a part's file name.
bool PastedText::names_a_part(const std::uint8_t* begin, const std::uint8_t* end) const {
    const std::size_t name_length = header_length_ - kFixedAfterMagic;
    if (name_length > name_.size()) return false;
    if (end > begin && end[-1] == ':') --end;
    if (static_cast<std::size_t>(end - begin) != name_length + 6) return false;
    for (std::size_t i = 0; i < name_length; ++i) {
        const std::uint8_t c = begin[i];
        if (c != name_[i] && !(name_[i] == '$' && c == ' ')) return false;
    }
    const std::uint8_t* tail = begin + name_length;
    return tail[0] >= '0' && tail[0] <= '9' && tail[1] >= '0' && tail[1] <= '9' && tail[2] == '.' &&
           same_letter(tail[3], 't') && same_letter(tail[4], 'x') && same_letter(tail[5], 't');
}

void PastedText::count_part_ended() {
    if (full_length_ < 0) {
        full_length_ = part_length_;
    } else if (part_length_ != full_length_) {
        uneven_ = true;
    }
}

}  // namespace textparts
