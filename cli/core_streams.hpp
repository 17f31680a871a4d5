#pragma once

// Every place where tparts drives the four cores. The commands hand bytes in and get bytes
// out through sinks; nothing here touches a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/fixed_string.hpp"
#include "common/status.hpp"

namespace textparts::cli {

using Bytes = std::span<const std::uint8_t>;

class ByteSink {
  public:
    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    virtual ~ByteSink() = default;
    // False when the bytes could not be taken; the stream then stops.
    virtual bool write(Bytes bytes) = 0;
};

// The parts of a set: write() adds to the current part, next_part() closes it and opens the
// one with the next number.
class PartSink : public ByteSink {
  public:
    virtual bool next_part() = 0;
};

enum class SplitOutcome { ok, sink_failed, bad_pair };

// The bytes of a file into the bodies of a set: encoder, then squeezer. The caller writes the
// header to the sink before the first feed().
class SplitStream {
  public:
    SplitStream(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length,
                PartSink& sink);
    ~SplitStream();
    SplitStream(const SplitStream&) = delete;
    SplitStream& operator=(const SplitStream&) = delete;

    SplitOutcome feed(Bytes bytes);
    // After the last feed: the end of the text and the closing characters.
    SplitOutcome finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Splits without writing: what the cut rule counts for a file (header and body characters,
// the closing ones left out), from which the number of parts follows for any part size.
class SetMeasurer {
  public:
    explicit SetMeasurer(std::int64_t header_length);
    ~SetMeasurer();
    SetMeasurer(const SetMeasurer&) = delete;
    SetMeasurer& operator=(const SetMeasurer&) = delete;

    // False only on text the squeezer refuses, which the encoder never writes.
    bool feed(Bytes bytes);
    bool finish();
    [[nodiscard]] std::int64_t counted() const;
    // A cut falls due each time the count reaches another multiple of the part size.
    [[nodiscard]] std::int64_t parts_for(std::int64_t part_size) const {
        return 1 + counted() / part_size;
    }

  private:
    class Counter;
    std::unique_ptr<Counter> counter_;
    std::unique_ptr<SplitStream> stream_;
    std::int64_t header_length_;
};

enum class JoinOutcome {
    more,          // all bytes taken: the set goes on in the next part
    ended,         // the end mark was the last byte taken
    bad_header,    // header_problem() says what
    bad_byte,      // the byte at `taken` may not stand in a part
    damaged_text,  // the decoder found an end mark where a group's second character belongs
    sink_failed,
};

// What a header reader refused, and where.
struct HeaderProblem {
    enum class Kind { magic, set_code, name_length, name_character, cut_short };
    Kind kind = Kind::cut_short;
    std::uint8_t byte = 0;
    Status status = status::ok;
};

// The first place where the packed text of a set differs from what the encoder writes for
// the bytes it decodes to. A character of -1 stands for the end of the text.
struct TextDifference {
    std::int64_t position = 0;  // characters of packed text before it
    std::int64_t part = 0;      // the part that holds it
    std::int64_t position_in_part = 0;
    int expected = -1;
    int found = -1;
};

// The parts of a set, in number order, into the bytes of the file: header reader, expander,
// decoder. With `check_encoding`, the decoded bytes are also encoded again and compared with
// the text they came from.
class JoinStream {
  public:
    explicit JoinStream(ByteSink& output, bool check_encoding = false);
    ~JoinStream();
    JoinStream(const JoinStream&) = delete;
    JoinStream& operator=(const JoinStream&) = delete;

    // Bytes of the current part; `taken` says how many were used.
    JoinOutcome feed(Bytes bytes, std::size_t& taken);
    // The next part begins.
    void next_part();
    // After the end mark: the last decoded bytes go out. False when the sink fails.
    bool finish();

    [[nodiscard]] bool header_complete() const;
    [[nodiscard]] HeaderProblem header_problem() const;
    [[nodiscard]] std::string_view set_code() const;
    [[nodiscard]] const NameText& set_name() const;
    [[nodiscard]] std::int64_t packed_length() const;
    [[nodiscard]] std::int64_t decoded_length() const;
    // After finish(), with `check_encoding`.
    [[nodiscard]] std::optional<TextDifference> difference() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace textparts::cli
