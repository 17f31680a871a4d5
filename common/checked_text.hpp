#pragma once

#include <cstdint>
#include <optional>

#include "common/chunk.hpp"

namespace textparts {

// The first place where the packed text of a set differs from what the encoder writes for
// the bytes it decodes to. A character of -1 stands for the end of that side's text.
struct TextMismatch {
    std::int64_t position = 0;  // characters of packed text before it
    int expected = -1;
    int found = -1;
};

// Where the part-file side of a set check (parts/set_check.hpp) hands the packed text it
// expands: a decoder that also checks the text against the encoder's
// (codec/checked_decoding.hpp). The two subsystems meet here, in a front end.
class CheckedTextSink {
  public:
    CheckedTextSink() = default;
    CheckedTextSink(const CheckedTextSink&) = delete;
    CheckedTextSink& operator=(const CheckedTextSink&) = delete;
    virtual ~CheckedTextSink() = default;

    // Takes the packed text `text` holds and empties it; false once the text is found
    // damaged or the decoded bytes could not be taken.
    virtual bool write(OutBuffer& text) = 0;
    // Asked after each write: an empty buffer of the sink's own for the next text, which
    // write() then takes without a copy, or nullptr for the writer's own buffer.
    virtual OutBuffer* next_text_buffer() { return nullptr; }
    // After the end mark: the last decoded bytes go out; false when they could not.
    virtual bool finish() = 0;
    // Whether write() failed on damage (an end mark inside a group) rather than the output.
    [[nodiscard]] virtual bool damaged() const = 0;
    // After finish().
    [[nodiscard]] virtual std::optional<TextMismatch> mismatch() const = 0;
    [[nodiscard]] virtual std::int64_t decoded_length() const = 0;
};

}  // namespace textparts
