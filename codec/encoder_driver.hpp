#pragma once

#include <cstdint>

#include "codec/encoder_core.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"

namespace textparts {

// Drives a PackedEncoder: `sink` takes `out` each time the encoder asks for a write and once
// more after the end record. Pieces come from a source through drive(), or one by one
// through take() and then finish().
template <BufferSink Sink>
class EncoderDriver {
  public:
    enum class End {
        ok,             // the end record is written
        source_failed,  // a read failed; nothing more was written
        sink_failed,
    };

    EncoderDriver(OutBuffer& out, Sink& sink) : out_(out), sink_(sink) {}
    // Goes on from `from`, an encoder() taken during a write, with the input from that write's
    // next_input() on: what follows is what the first driver went on to write.
    EncoderDriver(OutBuffer& out, Sink& sink, const PackedEncoder& from)
        : encoder_(from), out_(out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (!failed_ && source.next()) take(source.begin(), source.end());
        if (failed_) return End::sink_failed;
        if (source.failed()) return End::source_failed;
        return finish() ? End::ok : End::sink_failed;
    }

    // Encodes one piece of input; answers where the encoder stopped, before `end` only
    // when the sink failed.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (!failed_ && encoder_.encode(in, end, out_) == PackedEncoder::Step::flush) {
            next_input_ = in;
            failed_ = !sink_.write(out_);
        }
        return in;
    }
    // After the last piece: the end record and the last write. False when the sink failed.
    [[nodiscard]] bool finish() {
        next_input_ = nullptr;
        while (!failed_ && encoder_.finish(out_) == PackedEncoder::Step::flush) {
            failed_ = !sink_.write(out_);
        }
        if (!failed_) failed_ = !sink_.write(out_);
        return !failed_;
    }
    [[nodiscard]] bool failed() const { return failed_; }

    // While the sink takes a write of take(): the encoder as it stands, and the first byte of
    // the piece it has not taken yet; during the writes of finish(), null.
    [[nodiscard]] const PackedEncoder& encoder() const { return encoder_; }
    [[nodiscard]] const std::uint8_t* next_input() const { return next_input_; }

  private:
    PackedEncoder encoder_;
    const std::uint8_t* next_input_ = nullptr;
    OutBuffer& out_;
    Sink& sink_;
    bool failed_ = false;
};

}  // namespace textparts
