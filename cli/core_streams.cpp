/*
 * Wraps the codec's drivers as streams that are fed bytes piece by piece and push their results
 * into sinks. For a split, EncodeStream turns file bytes into text and SqueezeStream cuts that
 * text into parts. JoinStream goes the other way: header, expander, decoder, output; if asked to,
 * it also encodes the decoded bytes again and compares the result with the text it read. The
 * drivers hold results back in buffers between calls, so each stream needs its finish after the
 * last feed.
 */
#include "cli/core_streams.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/text_comparison.hpp"
#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "common/set_code.hpp"
#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/squeezer_driver.hpp"

namespace textparts::cli {

namespace {

// Hands what `out` holds to the sink and empties it.
bool hand_over(ByteSink& sink, OutBuffer& out) {
    // An empty buffer counts as taken without a call to the sink. The buffer is emptied even after
    // a refusal, so refused bytes are not offered a second time.
    const bool taken =
        out.held == 0 || sink.write(Bytes(out.data.data(), static_cast<std::size_t>(out.held)));
    out.held = 0;
    return taken;
}

// A view, not a copy: it holds only until the buffer is filled again.
Bytes held_bytes(const OutBuffer& out) {
    return {out.data.data(), static_cast<std::size_t>(out.held)};
}

// The squeezer's writes, cuts and closing characters, into the parts of a set.
class BodySink {
  public:
    explicit BodySink(PartSink& parts) : parts_(parts) {}

    bool write(OutBuffer& out) { return hand_over(parts_, out); }
    // The index is dropped because a PartSink is told only that the next part begins.
    bool next_part(std::int64_t /*index*/) { return parts_.next_part(); }
    // Takes bytes that are in no OutBuffer, so there is nothing to empty afterwards.
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        return parts_.write(Bytes(data, count));
    }

  private:
    PartSink& parts_;
};

}  // namespace

// ---- split ------------------------------------------------------------------------------

namespace {

// Gives a plain ByteSink the write(OutBuffer&) that the encoder driver calls.
struct ByteSinkWriter {
    ByteSink& sink;
    bool write(OutBuffer& out) { return hand_over(sink, out); }
};

}  // namespace

struct EncodeStream::State {
    // The encoder gets references to `out` and `writer`, so both are declared before it: members
    // are made in the order of their declaration and destroyed in reverse.
    explicit State(ByteSink& sink) : writer{sink}, encoder(out, writer) {}
    OutBuffer out;
    ByteSinkWriter writer;
    EncoderDriver<ByteSinkWriter> encoder;
};

EncodeStream::EncodeStream(ByteSink& sink) : state_(std::make_unique<State>(sink)) {}

EncodeStream::~EncodeStream() = default;

bool EncodeStream::feed(Bytes bytes) {
    // The driver keeps its failure to itself, so it is asked for after each piece.
    state_->encoder.take(bytes.data(), bytes.data() + bytes.size());
    return !state_->encoder.failed();
}

bool EncodeStream::finish() {
    return state_->encoder.finish();
}

struct SqueezeStream::State {
    using Squeezer = SqueezerDriver<BodySink>;

    State(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length,
          PartSink& part_sink)
        : body_sink(part_sink), squeezer(part_size, part_limit, header_length, body, body_sink) {}

    // Declared in this order for the same reason as in EncodeStream: the squeezer refers to the
    // buffer and to the sink.
    OutBuffer body;
    BodySink body_sink;
    Squeezer squeezer;
};

SqueezeStream::SqueezeStream(std::int32_t part_size, std::int32_t part_limit,
                             std::int64_t header_length, PartSink& sink)
    : state_(std::make_unique<State>(part_size, part_limit, header_length, sink)) {}

SqueezeStream::~SqueezeStream() = default;

SplitOutcome SqueezeStream::feed(Bytes text) {
    state_->squeezer.take(text.data(), text.data() + text.size());
    // A failed squeezer only says that it failed; finish() is called at once to learn why, so the
    // caller gets the reason with the piece that caused it.
    return state_->squeezer.failed() ? finish() : SplitOutcome::ok;
}

SplitOutcome SqueezeStream::finish() {
    // Running out of input counts as success just as a proper end does. Both kinds of driver
    // failure are reported as a failed sink; only a bad pair is told apart, as a fault of the
    // text.
    switch (state_->squeezer.finish()) {
        case State::Squeezer::End::bad_pair:
            return SplitOutcome::bad_pair;
        case State::Squeezer::End::sink_failed:
        case State::Squeezer::End::source_failed:
            return SplitOutcome::sink_failed;
        case State::Squeezer::End::ended:
        case State::Squeezer::End::ran_out:
            break;
    }
    return SplitOutcome::ok;
}

// ---- join -------------------------------------------------------------------------------

namespace {

// Packed text goes to the decoder in pieces this long when it is checked, so that the
// decoded bytes reach the second encoder soon and little text waits for comparison.
constexpr std::size_t kCheckedPiece = 4096;

// Tells header fields apart by how many header bytes (line breaks left out) came before.
constexpr std::size_t kSetCodeAt = part_format::kMagic.size();
// Positions from kSetCodeAt up to but not including this one belong to the set code. The byte at
// this position is the name's length, and whatever follows is the name.
constexpr std::size_t kNameLengthAt = kSetCodeAt + kSetCodeLength;

// What the second encoder writes goes to the comparison.
struct ExpectedSink {
    TextComparison& comparison;
    // Reports success without looking at the outcome: a difference does not stop the join, and
    // difference() tells of it later.
    bool write(OutBuffer& encoded) {
        comparison.add(TextComparison::Side::expected, held_bytes(encoded));
        encoded.held = 0;
        return true;
    }
};

}  // namespace

// Holds the whole chain of a join. The sinks keep a reference back to this object, so it must stay
// at one address; JoinStream owns it through a pointer.
struct JoinStream::State {
    // The expander writes to the decoder, the decoder to the output and, when checked, to
    // the second encoder.
    struct PackedSink {
        State& state;
        bool write(OutBuffer& packed);
    };
    struct DecodedSink {
        State& state;
        bool write(OutBuffer& decoded);
    };
    using Decoder = DecoderDriver<DecodedSink>;
    using Expander = ExpanderDriver<PackedSink>;

    State(ByteSink& output_sink, bool check) : output(output_sink), check_encoding(check) {}

    ByteSink& output;
    bool check_encoding;

    HeaderReader header;
    bool header_done = false;
    // Counts header bytes without line breaks, which makes it the position of the next byte in
    // terms of kSetCodeAt and kNameLengthAt.
    std::size_t header_taken = 0;
    std::array<char, kSetCodeLength> set_code{};
    HeaderProblem problem;

    OutBuffer packed;
    OutBuffer bytes;
    OutBuffer encoded;
    // Characters handed on by the expander, over all parts and without headers. Those still
    // waiting in `packed` are not yet included.
    std::int64_t packed_count = 0;
    std::int64_t decoded_count = 0;

    TextComparison comparison;
    ExpectedSink expected_sink{comparison};
    EncoderDriver<ExpectedSink> encoder{encoded, expected_sink};
    bool encoder_finished = false;
    // Where each part begins in the packed text, in ascending order. The leading 0 is the first
    // part, so every position has a part.
    std::vector<std::int64_t> part_starts{0};

    DecodedSink decoded_sink{*this};
    Decoder decoder{bytes, decoded_sink};
    PackedSink packed_sink{*this};
    Expander expander{packed, packed_sink};

    bool feed_header(const std::uint8_t*& next, const std::uint8_t* end);
    void finish_encoding();
};

// The header goes through the reader a byte at a time, so that the field a refused byte
// stood in is known.
bool JoinStream::State::feed_header(const std::uint8_t*& next, const std::uint8_t* end) {
    while (next < end && !header_done) {
        const std::uint8_t c = *next;
        // The reader moves the pointer it is given, so it gets a copy with an end one byte on, and
        // `next` follows it.
        const std::uint8_t* one = next;
        const HeaderReader::Step step = header.read(one, next + 1);
        next = one;
        const bool counted = c != '\r' && c != '\n';
        if (step == HeaderReader::Step::failed) {
            problem.byte = c;
            problem.status = header.failure();
            // header_taken is the number of bytes accepted before the refused one, hence its
            // position. If it equals kNameLengthAt, magic and set code were accepted whole and the
            // refused byte is the length itself.
            if (header_taken < kSetCodeAt) {
                problem.kind = HeaderProblem::Kind::magic;
            } else if (header_taken < kNameLengthAt) {
                problem.kind = HeaderProblem::Kind::set_code;
            } else if (header_taken == kNameLengthAt) {
                problem.kind = HeaderProblem::Kind::name_length;
            } else {
                problem.kind = HeaderProblem::Kind::name_character;
            }
            return false;
        }
        if (counted) {
            // The code is copied as it passes by, since its bytes may arrive in different pieces.
            if (header_taken >= kSetCodeAt && header_taken < kNameLengthAt) {
                set_code[header_taken - kSetCodeAt] = static_cast<char>(c);
            }
            ++header_taken;
        }
        // Ends the loop right after the header's last byte, so the rest of the piece is left for
        // the expander.
        header_done = step == HeaderReader::Step::complete;
    }
    return true;
}

bool JoinStream::State::DecodedSink::write(OutBuffer& decoded) {
    State& s = state;
    if (decoded.held == 0) return true;
    s.decoded_count += decoded.held;
    if (s.check_encoding) {
        // The second encoder has to see the bytes before hand_over below, which empties the
        // buffer.
        s.encoder.take(decoded.data.data(), decoded.data.data() + decoded.held);
        // What the encoder holds goes to the comparison now, not with its next write.
        s.expected_sink.write(s.encoded);
    }
    return hand_over(s.output, decoded);
}

bool JoinStream::State::PackedSink::write(OutBuffer& packed) {
    State& s = state;
    const std::uint8_t* next = packed.data.data();
    const std::uint8_t* const end = next + packed.held;
    s.packed_count += packed.held;
    // Marked empty before the decoding, but the characters stay in place and `next` goes on
    // reading them. They have been counted just above, so next_part does not count them twice.
    packed.held = 0;
    // With the check on, 10,000 characters held here would go on as pieces of 4096, 4096 and 1808;
    // without it they go in steps of a whole chunk.
    const std::size_t piece =
        s.check_encoding ? kCheckedPiece : static_cast<std::size_t>(kChunkSize);
    while (next < end && !s.decoder.failed()) {
        const std::uint8_t* const piece_end =
            next + std::min(piece, static_cast<std::size_t>(end - next));
        if (s.check_encoding) {
            s.comparison.add(TextComparison::Side::actual, Bytes(next, piece_end));
        }
        s.decoder.take(next, piece_end);
        // Complete records only: taking them now changes nothing the decoder keeps.
        if (s.check_encoding && s.decoder.end() == State::Decoder::End::ran_out &&
            !s.decoded_sink.write(s.bytes)) {
            return false;
        }
        next = piece_end;
    }
    // False stops the expander, which then reports a failed sink, whether the text was damaged or
    // the output refused it. JoinStream::feed asks the decoder which of the two it was.
    return !s.decoder.failed();
}

void JoinStream::State::finish_encoding() {
    // Does its work once. The encoder's finish may still write expected text, so the comparison is
    // told of the end only after it.
    if (!check_encoding || encoder_finished) return;
    encoder_finished = true;
    (void)encoder.finish();
    comparison.expected_ended();
}

JoinStream::JoinStream(ByteSink& output, bool check_encoding)
    : state_(std::make_unique<State>(output, check_encoding)) {}

JoinStream::~JoinStream() = default;

JoinOutcome JoinStream::feed(Bytes bytes, std::size_t& taken) {
    using Expander = State::Expander;
    State& s = *state_;
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* next = begin;
    const std::uint8_t* const end = begin + bytes.size();
    // The whole piece is taken unless something below stops earlier and corrects the number.
    taken = bytes.size();
    if (!s.header_done) {
        if (!s.feed_header(next, end)) {
            taken = static_cast<std::size_t>(next - begin);
            return JoinOutcome::bad_header;
        }
        // A header may be spread over several pieces; the reader keeps its state and goes on with
        // the next feed.
        if (!s.header_done) return JoinOutcome::more;
    }
    const std::uint8_t* const stopped = s.expander.take(next, end);
    switch (s.expander.end()) {
        case Expander::End::ran_out:
            return JoinOutcome::more;
        case Expander::End::done:
            // Counted from the start of the piece, header bytes included: if the header takes 40
            // bytes of 200 and the text ends after 110 more, 150 are taken and the caller still
            // has the other 50.
            taken = static_cast<std::size_t>(stopped - begin);
            return JoinOutcome::ended;
        case Expander::End::bad_byte:
            taken = static_cast<std::size_t>(stopped - begin);
            return JoinOutcome::bad_byte;
        case Expander::End::source_failed:
        case Expander::End::sink_failed:
            break;
    }
    // Reached when the expander's sink, the decoder, refused text. Its own end tells damaged text
    // from an output that failed.
    return s.decoder.end() == State::Decoder::End::damaged ? JoinOutcome::damaged_text
                                                           : JoinOutcome::sink_failed;
}

void JoinStream::next_part() {
    // The new part begins after all text so far, both passed on and still waiting: with 5000
    // characters passed on and 300 in the buffer it starts at 5300.
    state_->part_starts.push_back(state_->packed_count + state_->packed.held);
}

bool JoinStream::finish() {
    State& s = *state_;
    // A text the decoder has not seen the end of ends with its complete records; a damaged
    // one drops them, as the join job does.
    if (s.decoder.finish() == State::Decoder::End::sink_failed) return false;
    // The order matters: the decoder's finish may send last bytes through the second encoder,
    // which must then be finished before the comparison can settle both sides. Damaged text still
    // returns true, since false stands for a failed output alone.
    s.finish_encoding();
    if (s.check_encoding) s.comparison.finish();
    return true;
}

bool JoinStream::header_complete() const {
    return state_->header_done;
}

HeaderProblem JoinStream::header_problem() const {
    // A status other than ok was left by a refused byte. Otherwise no byte was wrong and the
    // header simply ended too soon, so the answer has meaning only while header_complete() is
    // false.
    if (state_->problem.status != status::ok) return state_->problem;
    HeaderProblem cut;
    cut.kind = HeaderProblem::Kind::cut_short;
    cut.status = state_->header.failure();
    return cut;
}

std::string_view JoinStream::set_code() const {
    // A view into the stream's state, gone with the stream. Until the header has been read that
    // far, the remaining characters are zero bytes.
    return {state_->set_code.data(), state_->set_code.size()};
}

const NameText& JoinStream::set_name() const {
    return state_->header.name();
}

std::int64_t JoinStream::packed_length() const {
    return state_->packed_count;
}

std::int64_t JoinStream::decoded_length() const {
    // Bytes are counted before they are handed to the output, so a piece the output refused is
    // included.
    return state_->decoded_count;
}

std::optional<TextDifference> JoinStream::difference() const {
    const auto& mismatch = state_->comparison.mismatch();
    if (!mismatch) return std::nullopt;
    TextDifference d;
    d.position = mismatch->position;
    d.expected = mismatch->expected;
    d.found = mismatch->found;
    const auto& starts = state_->part_starts;
    // Finds the first part that begins after the position; the one before it holds the character.
    // With starts 0, 5300 and 9000, position 5300 gives index 2, so part 1 at position 0 within
    // it. Where parts share a start because one is empty, the last of them is chosen, which is the
    // one that has the character.
    const auto after = std::upper_bound(starts.begin(), starts.end(), d.position);
    d.part = static_cast<std::int64_t>(after - starts.begin()) - 1;
    d.position_in_part = d.position - starts[static_cast<std::size_t>(d.part)];
    return d;
}

}  // namespace textparts::cli
