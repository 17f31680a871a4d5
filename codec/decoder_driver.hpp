#pragma once

#include <cstdint>

#include "codec/decoder_core.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"

namespace textparts {

// Drives a PackedDecoder: `sink` takes `out` each time the decoder asks for a write and once
// more when the text has ended or the pieces ran out, but not after damage: a damaged text
// drops the bytes still held. Pieces come from a source through drive(), or one by one
// through take() and then finish().
template <BufferSink Sink>
class DecoderDriver {
  public:
    enum class End {
        done,           // the text ended
        ran_out,        // the pieces ran out before the text ended
        damaged,        // nothing was written after the damage
        source_failed,  // a read failed; the bytes still held were not written
        sink_failed,
    };

    DecoderDriver(OutBuffer& out, Sink& sink) : out_(out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (end_ == End::ran_out && source.next()) take(source.begin(), source.end());
        if (end_ == End::ran_out && source.failed()) return End::source_failed;
        return finish();
    }

    // Decodes one piece; answers where the decoder stopped, before `end` only when the text
    // ended, was damaged or the sink failed. Once it has stopped, a piece is left alone.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (end_ == End::ran_out) {
            const PackedDecoder::Step step = decoder_.decode(in, end, out_);
            if (step == PackedDecoder::Step::need_input) break;
            if (step == PackedDecoder::Step::done) end_ = End::done;
            if (step == PackedDecoder::Step::damaged) end_ = End::damaged;
            if (step == PackedDecoder::Step::flush && !sink_.write(out_)) end_ = End::sink_failed;
        }
        return in;
    }
    // After the last piece: the last write, unless the text was damaged.
    [[nodiscard]] End finish() {
        if ((end_ == End::done || end_ == End::ran_out) && !sink_.write(out_)) {
            end_ = End::sink_failed;
        }
        return end_;
    }
    // ran_out while the decoder still takes pieces.
    [[nodiscard]] End end() const { return end_; }
    [[nodiscard]] bool failed() const { return end_ == End::damaged || end_ == End::sink_failed; }
    // The core itself, for checks of what it answers once the text is over.
    [[nodiscard]] PackedDecoder& decoder() { return decoder_; }

  private:
    PackedDecoder decoder_;
    OutBuffer& out_;
    Sink& sink_;
    End end_ = End::ran_out;  // until the text ends, the pieces may still run out
};

}  // namespace textparts
