#pragma once

// The parts of a set as people paste them, or as `cat *.txt` gives them: one text that
// holds the parts one after another, with labels, headings, quoted-reply marks and blank
// lines around them. It gives the bytes of the parts and where one part ends and the next
// begins, for the walk over a set (sets/set_walk.hpp). It opens no file and allocates
// nothing: the caller hands the text in, in pieces of any size.
//
// The rule, line by line (a line ends at LF, at CR LF, or at a CR alone):
// - Spaces and tabs at either end of a line are dropped.
// - Quote marks at the start of a line are dropped: a run of '>' followed by a space or a
//   tab, as often as it comes ("> ", ">> ", "> > "). A line of '>' alone is a quoted blank
//   line when the line before it was quoted or the run is one of several marks. Any other
//   '>' is a part byte. After the header, marks are dropped only in a quoted reply (a text
//   whose header's line was quoted); elsewhere a '>' there is a part byte.
// - A line that is empty then is blank. A line that holds a space or a tab between two other
//   characters, none of whose words is as long as the shortest part, is a label ("Part 3 of
//   55:"); so is a line that names a part of the set ("data_bin03.txt", "data_bin03.txt:").
//   Both are told with non-breaking spaces at the line's ends left out: the channel skips
//   them, so a part's last short line with one behind it ("...~ \xA0") is no label.
//   Parts hold no spaces, and a part but the last is never shorter than the shortest part,
//   so a label never takes a whole part; a long line with words in it is kept, and the set
//   check then refuses its spaces. The one space a part may hold is the length character of
//   an empty name, so the line on which the magic is completed is never a label.
// - Before the header, everything up to the magic is dropped. Inside the header a line
//   stands as it is (no blank of the header trimmed, no quote marks dropped unless the line
//   before was quoted): its blanks and a '>' may be the name's own. Line breaks inside the
//   header are taken as the reader takes them.
// - After the end mark's line, the rest of the text is left out: the set has ended.
//
// Where one part ends and the next begins: at a blank line or a label between part text, and
// at every line break when the first line (the one with the header) is longer than any line a
// channel wraps at (kWrappedLine); shorter lines are taken as wrapped and run on.
//
// The count: the parts read, when there are several and all but the last hold the same
// number of characters, as a set's parts do; one part when the text is too short to hold two;
// otherwise unknown (0): one unbroken run, as `cat` of files without a line end gives, shows
// no part's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sets/set_walk.hpp"

namespace textparts {

struct PastedPiece {
    enum class Kind {
        bytes,       // part bytes, valid until the next call
        part_break,  // the part ends; the next begins with the next bytes
        more,        // the input is used up
        end,         // after finish(): nothing more
    };
    Kind kind = Kind::more;
    Bytes bytes;
};

class PastedText {
  public:
    // Lines at most this long may be a channel's wrapping of a longer line.
    static constexpr std::int64_t kWrappedLine = 1000;

    // Takes from `input`, which it advances, until it has a piece to give; `more` once the
    // input is used up.
    PastedPiece take(Bytes& input);
    // After the last input: what is still held, then `end`.
    PastedPiece finish();

    [[nodiscard]] bool header_found() const { return magic_matched_ == kMagicLength; }
    // The set's end mark has been given.
    [[nodiscard]] bool ended() const { return ended_; }
    // The parts given so far (the breaks plus one, once the header is found).
    [[nodiscard]] int parts() const { return header_found() ? breaks_ + 1 : 0; }
    // The part characters given, all parts together.
    [[nodiscard]] std::int64_t characters() const { return total_length_; }
    // After finish(): the count, or 0 when the text does not show it.
    [[nodiscard]] int part_count() const;

  private:
    static constexpr std::size_t kMagicLength = 4;
    static constexpr std::size_t kFixedAfterMagic = 5;  // the set code and the length character
    static constexpr std::size_t kHeld = 256;  // the start of a line, until it is classified
    static constexpr std::size_t kNameHeld = 64;

    // held: the start of the line is gathered; giving: what was held goes out; passing:
    // the rest of a long line of part text goes out as it comes.
    enum class Line : std::uint8_t { held, giving, passing };

    void take_line_end(Bytes& input);
    void classify(bool complete);
    PastedPiece give_held();
    PastedPiece part_text(const std::uint8_t* begin, const std::uint8_t* end,
                          const std::uint8_t*& consumed);
    PastedPiece give_text(const std::uint8_t* begin, const std::uint8_t* end);
    void end_line();
    [[nodiscard]] bool gives_spaces() const;
    [[nodiscard]] bool header_complete() const;
    int drop_quote_marks(const std::uint8_t*& p, const std::uint8_t* e, bool complete) const;
    [[nodiscard]] const std::uint8_t* after_magic(const std::uint8_t* begin,
                                                  const std::uint8_t* end) const;
    static bool skipped_in_header(std::size_t taken, std::uint8_t c);
    static const std::uint8_t* header_end(const std::uint8_t* from, const std::uint8_t* end,
                                          std::size_t taken, std::size_t length);
    static std::size_t match_magic(std::size_t matched, std::uint8_t c);
    static bool is_label(const std::uint8_t* begin, const std::uint8_t* end);
    [[nodiscard]] bool names_a_part(const std::uint8_t* begin, const std::uint8_t* end) const;
    void count_part_ended();

    // The start of the line, until it is classified, and what of it goes out.
    std::array<std::uint8_t, kHeld> held_{};
    // Spaces and tabs held back inside a passing line: inner ones go out if text follows.
    std::array<std::uint8_t, kHeld> spaces_{};
    std::array<std::uint8_t, kNameHeld> name_{};  // the set's name, from the header
    std::size_t held_count_ = 0;
    std::size_t spaces_held_ = 0;
    const std::uint8_t* give_from_ = nullptr;
    const std::uint8_t* give_to_ = nullptr;

    // The header, as far as it is read.
    std::size_t magic_matched_ = 0;
    std::size_t header_taken_ = 0;   // after the magic: set code, length character, name
    std::size_t header_length_ = 0;  // the same, once the length character is read

    // Where parts end, and the count.
    std::int64_t magic_line_length_ = 0;
    std::int64_t part_length_ = 0;  // characters of the current part
    std::int64_t full_length_ = -1;
    std::int64_t total_length_ = 0;
    int breaks_ = 0;
    int first_line_ = -1;  // whether line breaks end parts: 1 yes, 0 no, -1 not yet known

    Line line_ = Line::held;
    bool after_cr_ = false;  // a CR ended the last line: an LF right after it is the same end
    bool held_complete_ = false;
    bool line_gave_text_ = false;
    bool last_line_quoted_ = false;
    bool this_line_quoted_ = false;
    bool quoted_text_ = false;  // the header's line was quoted: a quoted reply
    bool ended_ = false;
    bool end_line_over_ = false;
    bool finished_ = false;
    bool separated_ = false;   // a blank line or a label since the last part text
    bool line_broke_ = false;  // a line break since the last part text
    bool magic_line_ = false;  // the line with the magic is being read
    bool uneven_ = false;
};

// The one driver: a text read in chunks from `Chunks` (`bool next(Bytes& chunk)`, an empty
// chunk at the end, false when a read failed and the source has told why), as the parts of
// a set for walk_set. The walk's part N+1 opens when the text shows a part's end; once the
// text is used up, the next part is missing and text_ended() says so.
template <typename Chunks>
class PastedParts {
  public:
    PastedParts(PastedText& text, Chunks& chunks) : text_(text), chunks_(chunks) {}

    PartOpened open(int number) {
        if (number == 0) return PartOpened::yes;
        if (break_due_) {
            break_due_ = false;
            return PartOpened::yes;
        }
        text_ended_ = true;
        return PartOpened::missing;
    }
    bool read(Bytes& slice) {
        slice = {};
        if (break_due_) return true;
        for (;;) {
            if (input_.empty() && !input_over_) {
                if (!chunks_.next(input_)) return false;
                input_over_ = input_.empty();
            }
            const PastedPiece piece = input_over_ ? text_.finish() : text_.take(input_);
            switch (piece.kind) {
                case PastedPiece::Kind::bytes:
                    slice = piece.bytes;
                    return true;
                case PastedPiece::Kind::part_break:
                    break_due_ = true;
                    return true;
                case PastedPiece::Kind::end:
                    return true;
                case PastedPiece::Kind::more:
                    break;
            }
        }
    }
    static int next_present(int /*number*/) { return -1; }

    // The walk asked for a part after the end of the text.
    [[nodiscard]] bool text_ended() const { return text_ended_; }

  private:
    PastedText& text_;
    Chunks& chunks_;
    Bytes input_;
    bool input_over_ = false;
    bool break_due_ = false;
    bool text_ended_ = false;
};

}  // namespace textparts
