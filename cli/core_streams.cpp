#include "cli/core_streams.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/text_comparison.hpp"
#include "codec/decoder_core.hpp"
#include "codec/encoder_core.hpp"
#include "common/chunk.hpp"
#include "common/set_code.hpp"
#include "parts/header.hpp"
#include "parts/pair_expander.hpp"
#include "parts/part_format.hpp"
#include "parts/pair_squeezer.hpp"

namespace textparts::cli {

namespace {

// Hands what `out` holds to the sink and empties it.
bool hand_over(ByteSink& sink, OutBuffer& out) {
    const bool taken =
        out.held == 0 || sink.write(Bytes(out.data.data(), static_cast<std::size_t>(out.held)));
    out.held = 0;
    return taken;
}

Bytes held_bytes(const OutBuffer& out) {
    return {out.data.data(), static_cast<std::size_t>(out.held)};
}

}  // namespace

// ---- split ------------------------------------------------------------------------------

struct SplitStream::State {
    State(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length,
          PartSink& part_sink)
        : squeezer(part_size, part_limit, header_length), sink(part_sink) {}

    PackedEncoder encoder;
    PairSqueezer squeezer;
    OutBuffer packed;
    OutBuffer body;
    PartSink& sink;
    bool text_ended = false;

    // Squeezes what the encoder has put into `packed`, and empties it.
    SplitOutcome squeeze_packed() {
        const std::uint8_t* next = packed.data.data();
        const std::uint8_t* const end = next + packed.held;
        packed.held = 0;
        while (!text_ended) {
            switch (squeezer.squeeze(next, end, body)) {
                case PairSqueezer::Step::need_input:
                    return SplitOutcome::ok;
                case PairSqueezer::Step::flush:
                    if (!hand_over(sink, body)) return SplitOutcome::sink_failed;
                    break;
                case PairSqueezer::Step::cut:
                    if (!hand_over(sink, body) || !sink.next_part()) {
                        return SplitOutcome::sink_failed;
                    }
                    break;
                case PairSqueezer::Step::end:
                    text_ended = true;
                    break;
                case PairSqueezer::Step::bad_pair:
                    return SplitOutcome::bad_pair;
            }
        }
        return SplitOutcome::ok;
    }
};

SplitStream::SplitStream(std::int32_t part_size, std::int32_t part_limit,
                         std::int64_t header_length, PartSink& sink)
    : state_(std::make_unique<State>(part_size, part_limit, header_length, sink)) {}

SplitStream::~SplitStream() = default;

SplitOutcome SplitStream::feed(Bytes bytes) {
    const std::uint8_t* next = bytes.data();
    const std::uint8_t* const end = next + bytes.size();
    while (state_->encoder.encode(next, end, state_->packed) == PackedEncoder::Step::flush) {
        const SplitOutcome outcome = state_->squeeze_packed();
        if (outcome != SplitOutcome::ok) return outcome;
    }
    return SplitOutcome::ok;
}

SplitOutcome SplitStream::finish() {
    State& s = *state_;
    for (;;) {
        const PackedEncoder::Step step = s.encoder.finish(s.packed);
        const SplitOutcome outcome = s.squeeze_packed();
        if (outcome != SplitOutcome::ok) return outcome;
        if (step == PackedEncoder::Step::done) break;
    }
    const PairSqueezer::Closing closing = s.squeezer.closing();
    if (!hand_over(s.sink, s.body) ||
        !s.sink.write(Bytes(closing.characters.data(), closing.length))) {
        return SplitOutcome::sink_failed;
    }
    return SplitOutcome::ok;
}

// ---- measure ----------------------------------------------------------------------------

class SetMeasurer::Counter : public PartSink {
  public:
    bool write(Bytes bytes) override {
        written_ += static_cast<std::int64_t>(bytes.size());
        last_write_ = static_cast<std::int64_t>(bytes.size());
        return true;
    }
    bool next_part() override { return true; }
    [[nodiscard]] std::int64_t written() const { return written_; }
    // The closing characters come in the last write of all.
    [[nodiscard]] std::int64_t last_write() const { return last_write_; }

  private:
    std::int64_t written_ = 0;
    std::int64_t last_write_ = 0;
};

// One part that never ends: the count does not depend on where cuts would fall.
SetMeasurer::SetMeasurer(std::int64_t header_length)
    : counter_(std::make_unique<Counter>()),
      stream_(std::make_unique<SplitStream>(INT32_MAX, 1, header_length, *counter_)),
      header_length_(header_length) {}

SetMeasurer::~SetMeasurer() = default;

bool SetMeasurer::feed(Bytes bytes) {
    return stream_->feed(bytes) == SplitOutcome::ok;
}

bool SetMeasurer::finish() {
    return stream_->finish() == SplitOutcome::ok;
}

std::int64_t SetMeasurer::counted() const {
    return header_length_ + counter_->written() - counter_->last_write();
}

// ---- join -------------------------------------------------------------------------------

namespace {

// Packed text goes to the decoder in pieces this long when it is checked, so that the
// decoded bytes reach the second encoder soon and little text waits for comparison.
constexpr std::size_t kCheckedPiece = 4096;

// Tells header fields apart by how many header bytes (line breaks left out) came before.
constexpr std::size_t kSetCodeAt = part_format::kMagic.size();
constexpr std::size_t kNameLengthAt = kSetCodeAt + kSetCodeLength;

}  // namespace

struct JoinStream::State {
    State(ByteSink& output_sink, bool check) : output(output_sink), check_encoding(check) {}

    ByteSink& output;
    bool check_encoding;

    HeaderReader header;
    bool header_done = false;
    std::size_t header_taken = 0;
    std::array<char, kSetCodeLength> set_code{};
    HeaderProblem problem;

    PairExpander expander;
    PackedDecoder decoder;
    bool decoder_stopped = false;
    OutBuffer packed;
    OutBuffer bytes;
    std::int64_t packed_count = 0;
    std::int64_t decoded_count = 0;

    PackedEncoder encoder;
    bool encoder_finished = false;
    OutBuffer encoded;
    TextComparison comparison;
    std::vector<std::int64_t> part_starts{0};

    bool feed_header(const std::uint8_t*& next, const std::uint8_t* end);
    bool emit_bytes();
    void encode_again(Bytes decoded);
    void finish_encoding();
    JoinOutcome decode(const std::uint8_t* next, const std::uint8_t* end);
    JoinOutcome decode_packed();
};

// The header goes through the reader a byte at a time, so that the field a refused byte
// stood in is known.
bool JoinStream::State::feed_header(const std::uint8_t*& next, const std::uint8_t* end) {
    while (next < end && !header_done) {
        const std::uint8_t c = *next;
        const std::uint8_t* one = next;
        const HeaderReader::Step step = header.read(one, next + 1);
        next = one;
        const bool counted = c != '\r' && c != '\n';
        if (step == HeaderReader::Step::failed) {
            problem.byte = c;
            problem.status = header.failure();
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
            if (header_taken >= kSetCodeAt && header_taken < kNameLengthAt) {
                set_code[header_taken - kSetCodeAt] = static_cast<char>(c);
            }
            ++header_taken;
        }
        header_done = step == HeaderReader::Step::complete;
    }
    return true;
}

bool JoinStream::State::emit_bytes() {
    if (bytes.held == 0) return true;
    decoded_count += bytes.held;
    if (check_encoding) encode_again(held_bytes(bytes));
    return hand_over(output, bytes);
}

void JoinStream::State::encode_again(Bytes decoded) {
    const std::uint8_t* next = decoded.data();
    const std::uint8_t* const end = next + decoded.size();
    while (encoder.encode(next, end, encoded) == PackedEncoder::Step::flush) {
        comparison.add(TextComparison::Side::expected, held_bytes(encoded));
        encoded.held = 0;
    }
    comparison.add(TextComparison::Side::expected, held_bytes(encoded));
    encoded.held = 0;
}

void JoinStream::State::finish_encoding() {
    if (!check_encoding || encoder_finished) return;
    encoder_finished = true;
    while (encoder.finish(encoded) == PackedEncoder::Step::flush) {
        comparison.add(TextComparison::Side::expected, held_bytes(encoded));
        encoded.held = 0;
    }
    comparison.add(TextComparison::Side::expected, held_bytes(encoded));
    encoded.held = 0;
    comparison.expected_ended();
}

JoinOutcome JoinStream::State::decode(const std::uint8_t* next, const std::uint8_t* end) {
    if (check_encoding) comparison.add(TextComparison::Side::actual, Bytes(next, end));
    while (!decoder_stopped) {
        switch (decoder.decode(next, end, bytes)) {
            case PackedDecoder::Step::flush:
                if (!emit_bytes()) return JoinOutcome::sink_failed;
                break;
            case PackedDecoder::Step::need_input:
                // Complete records only: taking them now changes nothing the decoder keeps.
                if (check_encoding && !emit_bytes()) return JoinOutcome::sink_failed;
                return JoinOutcome::more;
            case PackedDecoder::Step::done:
                decoder_stopped = true;
                if (!emit_bytes()) return JoinOutcome::sink_failed;
                finish_encoding();
                break;
            case PackedDecoder::Step::damaged:
                decoder_stopped = true;
                bytes.held = 0;  // dropped, as the join job drops them
                return JoinOutcome::damaged_text;
        }
    }
    return JoinOutcome::more;
}

// Decodes what the expander has put into `packed`, and empties it.
JoinOutcome JoinStream::State::decode_packed() {
    const std::uint8_t* next = packed.data.data();
    const std::uint8_t* const end = next + packed.held;
    packed_count += packed.held;
    packed.held = 0;
    const std::size_t piece = check_encoding ? kCheckedPiece : static_cast<std::size_t>(kChunkSize);
    while (next < end) {
        const std::uint8_t* const piece_end =
            next + std::min(piece, static_cast<std::size_t>(end - next));
        const JoinOutcome outcome = decode(next, piece_end);
        if (outcome != JoinOutcome::more) return outcome;
        next = piece_end;
    }
    return JoinOutcome::more;
}

JoinStream::JoinStream(ByteSink& output, bool check_encoding)
    : state_(std::make_unique<State>(output, check_encoding)) {}

JoinStream::~JoinStream() = default;

JoinOutcome JoinStream::feed(Bytes bytes, std::size_t& taken) {
    State& s = *state_;
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* next = begin;
    const std::uint8_t* const end = begin + bytes.size();
    taken = bytes.size();
    if (!s.header_done) {
        if (!s.feed_header(next, end)) {
            taken = static_cast<std::size_t>(next - begin);
            return JoinOutcome::bad_header;
        }
        if (!s.header_done) return JoinOutcome::more;
    }
    for (;;) {
        const PairExpander::Step step = s.expander.expand(next, end, s.packed);
        if (step == PairExpander::Step::need_input) return JoinOutcome::more;
        if (step == PairExpander::Step::bad_byte) {
            taken = static_cast<std::size_t>(next - begin);
            return JoinOutcome::bad_byte;
        }
        const JoinOutcome outcome = s.decode_packed();
        if (outcome != JoinOutcome::more) return outcome;
        if (step == PairExpander::Step::done) {
            taken = static_cast<std::size_t>(next - begin);
            return JoinOutcome::ended;
        }
    }
}

void JoinStream::next_part() {
    state_->part_starts.push_back(state_->packed_count + state_->packed.held);
}

bool JoinStream::finish() {
    State& s = *state_;
    // A text the decoder has not seen the end of ends with its complete records.
    if (!s.emit_bytes()) return false;
    s.finish_encoding();
    if (s.check_encoding) s.comparison.finish();
    return true;
}

bool JoinStream::header_complete() const {
    return state_->header_done;
}

HeaderProblem JoinStream::header_problem() const {
    if (state_->problem.status != status::ok) return state_->problem;
    HeaderProblem cut;
    cut.kind = HeaderProblem::Kind::cut_short;
    cut.status = state_->header.failure();
    return cut;
}

std::string_view JoinStream::set_code() const {
    return {state_->set_code.data(), state_->set_code.size()};
}

const NameText& JoinStream::set_name() const {
    return state_->header.name();
}

std::int64_t JoinStream::packed_length() const {
    return state_->packed_count;
}

std::int64_t JoinStream::decoded_length() const {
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
    const auto after = std::upper_bound(starts.begin(), starts.end(), d.position);
    d.part = static_cast<std::int64_t>(after - starts.begin()) - 1;
    d.position_in_part = d.position - starts[static_cast<std::size_t>(d.part)];
    return d;
}

}  // namespace textparts::cli
