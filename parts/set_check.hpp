#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/checked_text.hpp"
#include "common/chunk.hpp"
#include "common/fixed_string.hpp"
#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/set_faults.hpp"

namespace textparts {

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
    [[nodiscard]] bool header_complete() const { return header_done_; }
    [[nodiscard]] int part() const { return part_; }
    [[nodiscard]] const NameText& set_name() const { return header_.name(); }
    [[nodiscard]] std::int64_t decoded_length() const { return text_.decoded_length(); }

  private:
    // The expander's sink: counts the text on its way to the decoder.
    struct Counted {
        SetCheck& check;
        bool write(OutBuffer& text) {
            check.text_written_ += text.held;
            return check.text_.write(text);
        }
    };
    using Expander = ExpanderDriver<Counted>;

    bool feed_header(const std::uint8_t*& next, const std::uint8_t* end);
    void count_behind(const std::uint8_t* from, const std::uint8_t* end);
    Feed fault(SetFault fault);
    void check_lengths();
    void check_encoding();

    CheckedTextSink& text_;
    HeaderReader header_;
    bool header_done_ = false;
    std::size_t header_taken_ = 0;  // header characters, line breaks left out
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
    std::array<bool, part_format::kMaxParts> strays_{};
    std::vector<SetFault> faults_;
};

}  // namespace textparts
