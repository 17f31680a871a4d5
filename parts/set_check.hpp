#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/checked_text.hpp"
#include "common/chunk.hpp"
#include "common/fixed_string.hpp"
#include "common/set_code.hpp"
#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/set_faults.hpp"

namespace textparts {

// The first part among `faults` found grown (more characters than the parts before the
// last), whose extra explains the damage any later part then shows.
std::optional<int> grown_part(const std::vector<SetFault>& faults);

// Part 00's header, read a byte at a time so that the field a refused byte stood in is
// known: the one reading of a header for every reader of a set (SetCheck, JoinStream).
class HeaderCheck {
  public:
    // Reads from `next` until the header is complete or the bytes run out. False at a
    // refused byte, which `next` then points at.
    bool read(const std::uint8_t*& next, const std::uint8_t* end);
    [[nodiscard]] bool complete() const { return done_; }
    // Why part `part`'s header was refused, or, with no byte refused, that it is cut short.
    [[nodiscard]] SetFault fault(int part) const;
    [[nodiscard]] std::string_view set_code() const { return {set_code_.data(), taken_code()}; }
    [[nodiscard]] const NameText& name() const { return reader_.name(); }

  private:
    [[nodiscard]] std::size_t taken_code() const;

    HeaderReader reader_;
    bool done_ = false;
    std::size_t taken_ = 0;  // header characters, line breaks left out
    std::array<char, kSetCodeLength> set_code_{};
    SetFault::HeaderField refused_ = SetFault::HeaderField::cut_short;
    int byte_ = -1;
};

// Checks a set of parts as it is read, the part-file side of verify for both front ends:
// the header of part 00, the bodies through the expander into `text` (which decodes and
// checks the packed text), the bytes behind the end mark, the parts' lengths. It opens no
// file: the caller hands in the parts' bytes in number order, in pieces of any size, and
// tells it about parts that are not there. Every fault found is kept, in the order tparts
// names them.
class SetCheck {
  public:
    enum class Feed {
        more,           // all taken; the set goes on
        ended,          // the end mark has come; the rest of its part is counted
        fault,          // faults() says what stopped the check
        output_failed,  // the decoded bytes could not be taken
    };

    explicit SetCheck(CheckedTextSink& text) : text_(text) {}

    // Bytes of the current part (part 00 to begin with). After the end mark, the rest of
    // the part is only counted.
    Feed feed(const std::uint8_t* begin, const std::uint8_t* end);
    // The current part has run out: false when part 00's header has not been completed.
    bool part_done();
    // The next part begins.
    void next_part();

    // Part `part` is not there; `later`, the next one that is, or -1.
    void missing(int part, int later);
    // The set has used its last part number without an end mark.
    void no_end_mark();
    // After the end mark's part: `part` is there as well.
    void stray(int part) { strays_[static_cast<std::size_t>(part)] = true; }
    // After the end mark's part and the strays: the checks of the whole set. True when the
    // decoded bytes went out; the faults found are in faults().
    bool finish();

    [[nodiscard]] const std::vector<SetFault>& faults() const { return faults_; }
    [[nodiscard]] bool ended() const { return ended_; }
    [[nodiscard]] bool header_complete() const { return header_.complete(); }
    [[nodiscard]] int part() const { return part_; }
    [[nodiscard]] const NameText& set_name() const { return header_.name(); }
    [[nodiscard]] std::string_view set_code() const { return header_.set_code(); }
    [[nodiscard]] std::int64_t decoded_length() const { return text_.decoded_length(); }

  private:
    // The expander's sink: counts the text on its way to the decoder, and expands the next
    // text into the buffer the decoder offers (a thread's slot, where it decodes it).
    struct Counted {
        SetCheck& check;
        bool write(OutBuffer& text) {
            check.text_written_ += text.held;
            const bool written = check.text_.write(text);
            OutBuffer* const next = check.text_.next_text_buffer();
            check.expander_.expand_into(next != nullptr ? *next : check.packed_);
            return written;
        }
    };
    using Expander = ExpanderDriver<Counted>;

    void count_behind(const std::uint8_t* from, const std::uint8_t* end);
    void note_extra(const std::uint8_t* begin, const std::uint8_t* end, std::int64_t before);
    Feed fault(SetFault fault);
    // The parts before the last against one another, and with `last_too` the last as well,
    // which may hold fewer characters than they, but at most two more.
    void check_lengths(bool last_too);
    void check_encoding();
    [[nodiscard]] std::int64_t extra_offset(int part, std::int64_t full) const;

    CheckedTextSink& text_;
    HeaderCheck header_;
    OutBuffer packed_;
    Counted counted_{*this};
    Expander expander_{packed_, counted_};
    std::int64_t text_written_ = 0;

    int part_ = 0;
    std::int64_t offset_ = 0;
    bool ended_ = false;
    SetFault behind_;  // the characters behind the end mark
    // Characters of each part, line breaks left out, and where its packed text begins.
    std::array<std::int64_t, part_format::kMaxParts> characters_{};
    std::array<std::int64_t, part_format::kMaxParts> text_starts_{};
    // Bytes of each part, line breaks included, and where in its file a part after part 00
    // first holds more characters than part 00 (-1: nowhere), to say where a grown part's
    // extra begins.
    std::array<std::int64_t, part_format::kMaxParts> bytes_{};
    std::array<std::int64_t, part_format::kMaxParts> past_first_{};
    std::array<bool, part_format::kMaxParts> strays_{};
    std::vector<SetFault> faults_;
};

}  // namespace textparts
