#pragma once

// The cores chained for a split (encoder, then squeezer) and for a join (header reader,
// expander, decoder), for a front end that hands bytes in and takes bytes out through
// sinks; nothing here touches a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/chunk.hpp"
#include "common/fixed_string.hpp"
#include "parts/set_faults.hpp"

namespace textparts {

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

// The bytes of a file into packed text, handed to `sink` a buffer at a time (the last one
// ends with the end mark).
class EncodeStream {
  public:
    explicit EncodeStream(ByteSink& sink);
    ~EncodeStream();
    EncodeStream(const EncodeStream&) = delete;
    EncodeStream& operator=(const EncodeStream&) = delete;

    // False once the sink has failed.
    bool feed(Bytes bytes);
    // After the last feed: the end record.
    bool finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Packed text into the bodies of a set. The caller writes the header to the sink before the
// first feed().
class SqueezeStream {
  public:
    SqueezeStream(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length,
                  PartSink& sink);
    ~SqueezeStream();
    SqueezeStream(const SqueezeStream&) = delete;
    SqueezeStream& operator=(const SqueezeStream&) = delete;

    SplitOutcome feed(Bytes text);
    // After the last feed: the closing characters.
    SplitOutcome finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

enum class JoinOutcome {
    more,          // all bytes taken: the set goes on in the next part
    ended,         // the end mark was the last byte taken
    bad_header,    // header_fault() says what
    bad_byte,      // the byte at `taken` may not stand in a part
    damaged_text,  // the decoder found an end mark where a group's second character belongs
    sink_failed,
};

// The parts of a set, in number order, into the bytes of the file: the header check of
// verify (parts/set_check.hpp), expander, decoder.
class JoinStream {
  public:
    explicit JoinStream(ByteSink& output);
    ~JoinStream();
    JoinStream(const JoinStream&) = delete;
    JoinStream& operator=(const JoinStream&) = delete;

    // Bytes of the current part; `taken` says how many were used.
    JoinOutcome feed(Bytes bytes, std::size_t& taken);
    // After the end mark: the last decoded bytes go out. False when the sink fails.
    bool finish();

    [[nodiscard]] bool header_complete() const;
    // Why the header of part `part` was refused, or that it is cut short.
    [[nodiscard]] SetFault header_fault(int part) const;
    [[nodiscard]] std::string_view set_code() const;
    [[nodiscard]] const NameText& set_name() const;
    [[nodiscard]] std::int64_t packed_length() const;
    [[nodiscard]] std::int64_t decoded_length() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace textparts
