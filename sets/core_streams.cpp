/*
 * Chains the core drivers between a caller's byte spans and its sinks, one stream class for each
 * stage of a split and one for a whole join. Each driver fills an OutBuffer and passes it to a
 * small adapter, which hands it to the caller's sink or, in a join, to the next driver. The
 * buffers, adapters and drivers of a stream live together in a heap-allocated State, so their
 * addresses stay fixed while they refer to one another. Failures come back through the driver's
 * state, which the stream turns into its own outcome.
 */
#include "sets/core_streams.hpp"

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "parts/expander_driver.hpp"
#include "parts/set_check.hpp"
#include "parts/squeezer_driver.hpp"

namespace textparts {

namespace {

// Hands what `out` holds to the sink and empties it.
bool hand_over(ByteSink& sink, OutBuffer& out) {
    // An empty buffer counts as taken without calling the sink. The buffer is emptied even when
    // the sink refuses, so those bytes are not offered again.
    const bool taken =
        out.held == 0 || sink.write(Bytes(out.data.data(), static_cast<std::size_t>(out.held)));
    out.held = 0;
    return taken;
}

// The squeezer's writes, cuts and closing characters, into the parts of a set.
class BodySink {
  public:
    explicit BodySink(PartSink& parts) : parts_(parts) {}

    bool write(OutBuffer& out) { return hand_over(parts_, out); }
    // The index goes unused because a PartSink moves to the next number by itself.
    bool next_part(std::int64_t /*index*/) { return parts_.next_part(); }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        return parts_.write(Bytes(data, count));
    }

  private:
    PartSink& parts_;
};

}  // namespace

// ---- split ------------------------------------------------------------------------------

namespace {

struct ByteSinkWriter {
    ByteSink& sink;
    bool write(OutBuffer& out) { return hand_over(sink, out); }
};

}  // namespace

struct EncodeStream::State {
    // Members are built in the order they are declared, so out and writer have to stay above
    // encoder, which is constructed from them.
    explicit State(ByteSink& sink) : writer{sink}, encoder(out, writer) {}
    OutBuffer out;
    ByteSinkWriter writer;
    EncoderDriver<ByteSinkWriter> encoder;
};

EncodeStream::EncodeStream(ByteSink& sink) : state_(std::make_unique<State>(sink)) {}

// Defined here, where State is complete, since unique_ptr needs the full type to delete it.
EncodeStream::~EncodeStream() = default;

bool EncodeStream::feed(Bytes bytes) {
    state_->encoder.take(bytes.data(), bytes.data() + bytes.size());
    // Asked after the take, so a sink that fails during this call is reported by this call.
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

    // The buffer and the sink adapter stand before the squeezer for the same reason as in
    // EncodeStream: its constructor receives both.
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
    // A failed squeezer only says that it stopped; finish() is called to learn why, and tells a
    // bad pair from a failed sink. In that case the squeezer's own finish has already run when
    // feed returns.
    return state_->squeezer.failed() ? finish() : SplitOutcome::ok;
}

SplitOutcome SqueezeStream::finish() {
    switch (state_->squeezer.finish()) {
        case State::Squeezer::End::bad_pair:
            return SplitOutcome::bad_pair;
        case State::Squeezer::End::sink_failed:
        case State::Squeezer::End::source_failed:
            return SplitOutcome::sink_failed;
        // Neither ending is a fault here, so both leave the switch for ok.
        case State::Squeezer::End::ended:
        case State::Squeezer::End::ran_out:
            break;
    }
    return SplitOutcome::ok;
}

// ---- join -------------------------------------------------------------------------------

struct JoinStream::State {
    // The expander writes to the decoder, the decoder to the output.
    struct PackedSink {
        // The adapters refer back to the whole State because each write updates a count and
        // reaches a neighbouring member.
        State& state;
        bool write(OutBuffer& text);
    };
    struct DecodedSink {
        State& state;
        bool write(OutBuffer& decoded);
    };
    using Decoder = DecoderDriver<DecodedSink>;
    using Expander = ExpanderDriver<PackedSink>;

    explicit State(ByteSink& output_sink) : output(output_sink) {}

    ByteSink& output;

    HeaderCheck header;

    OutBuffer packed;
    OutBuffer bytes;
    std::int64_t packed_count = 0;
    std::int64_t decoded_count = 0;

    // Built from the output end backwards, each driver after its buffer and sink. The adapters
    // take *this while State is still under construction, which holds because they only keep the
    // reference until a write comes.
    DecodedSink decoded_sink{*this};
    Decoder decoder{bytes, decoded_sink};
    PackedSink packed_sink{*this};
    Expander expander{packed, packed_sink};
};

bool JoinStream::State::DecodedSink::write(OutBuffer& decoded) {
    State& s = state;
    if (decoded.held == 0) return true;
    // Has to come before hand_over, which sets held to 0. Bytes the output then refuses are
    // therefore counted too.
    s.decoded_count += decoded.held;
    return hand_over(s.output, decoded);
}

bool JoinStream::State::PackedSink::write(OutBuffer& text) {
    State& s = state;
    s.packed_count += text.held;
    // Runs the decoder over the whole buffer within the expander's write, so decoded bytes may
    // reach the output before this returns.
    s.decoder.take(text.data.data(), text.data.data() + text.held);
    text.held = 0;
    // False stops the expander for damaged text as well as for a failed output; JoinStream::feed
    // tells them apart afterwards.
    return !s.decoder.failed();
}

JoinStream::JoinStream(ByteSink& output) : state_(std::make_unique<State>(output)) {}

JoinStream::~JoinStream() = default;

JoinOutcome JoinStream::feed(Bytes bytes, std::size_t& taken) {
    using Expander = State::Expander;
    State& s = *state_;
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* next = begin;
    const std::uint8_t* const end = begin + bytes.size();
    // Assumes the whole piece is used; the exits that stop at a certain byte set the smaller
    // count.
    taken = bytes.size();
    // A header may be spread over several calls. Once it is complete, the rest of the same piece
    // goes straight on to the expander.
    if (!s.header.complete()) {
        if (!s.header.read(next, end)) {
            taken = static_cast<std::size_t>(next - begin);
            return JoinOutcome::bad_header;
        }
        if (!s.header.complete()) return JoinOutcome::more;
    }
    const std::uint8_t* const stopped = s.expander.take(next, end);
    switch (s.expander.end()) {
        case Expander::End::ran_out:
            return JoinOutcome::more;
        case Expander::End::done:
            // Measured from the start of the piece, header included: with 30 header bytes and a
            // stop 12 bytes further on, taken is 42.
            taken = static_cast<std::size_t>(stopped - begin);
            return JoinOutcome::ended;
        case Expander::End::bad_byte:
            taken = static_cast<std::size_t>(stopped - begin);
            return JoinOutcome::bad_byte;
        case Expander::End::source_failed:
        case Expander::End::sink_failed:
            break;
    }
    // To the expander the decoder is its sink, so both causes look alike there. The decoder's own
    // end decides: damaged means the text was at fault, otherwise the output was.
    return s.decoder.end() == State::Decoder::End::damaged ? JoinOutcome::damaged_text
                                                           : JoinOutcome::sink_failed;
}

bool JoinStream::finish() {
    State& s = *state_;
    // A text the decoder has not seen the end of ends with its complete records; a damaged
    // one drops them, as the join job does.
    return s.decoder.finish() != State::Decoder::End::sink_failed;
}

bool JoinStream::header_complete() const {
    return state_->header.complete();
}

SetFault JoinStream::header_fault(int part) const {
    return state_->header.fault(part);
}

std::string_view JoinStream::set_code() const {
    return state_->header.set_code();
}

const NameText& JoinStream::set_name() const {
    return state_->header.name();
}

std::int64_t JoinStream::packed_length() const {
    // Grows when the expander hands its buffer on, not with each byte fed.
    return state_->packed_count;
}

std::int64_t JoinStream::decoded_length() const {
    // Final only after finish(), which sends out the last decoded bytes.
    return state_->decoded_count;
}

}  // namespace textparts
