#pragma once

#include <cstdint>

#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "parts/pair_expander.hpp"

namespace textparts {

// Drives a PairExpander over part bodies: `sink` takes `out` each time the expander asks
// for a write, the last time with the end mark in it. Nothing is written when the bodies
// run out before the end mark. Pieces come from a source through drive(), or one by one
// through take().
template <BufferSink Sink>
class ExpanderDriver {
  public:
    enum class End {
        done,           // the end mark is written
        ran_out,        // the pieces ran out before the end mark
        bad_byte,       // a byte a part body may not hold; nothing more written
        source_failed,  // a read failed
        sink_failed,
    };

    ExpanderDriver(OutBuffer& out, Sink& sink) : out_(&out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (end_ == End::ran_out && source.next()) take(source.begin(), source.end());
        if (end_ == End::ran_out && source.failed()) return End::source_failed;
        return end_;
    }

    // Expands one piece; answers where the expander stopped, before `end` only when the
    // end mark came, a byte was not allowed or the sink failed. Once it has stopped, a
    // piece is left alone.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (end_ == End::ran_out) {
            const PairExpander::Step step = expander_.expand(in, end, *out_);
            if (step == PairExpander::Step::need_input) break;
            if (step == PairExpander::Step::bad_byte) {
                end_ = End::bad_byte;
            } else if (!sink_.write(*out_)) {
                end_ = End::sink_failed;
            } else if (step == PairExpander::Step::done) {
                end_ = End::done;
            }
        }
        return in;
    }
    // From now on the text goes into `out`, which holds none yet: the sink, while it
    // takes a buffer, may so hand back another of its own in place of the one it took.
    void expand_into(OutBuffer& out) { out_ = &out; }
    // Characters expanded and not written yet.
    [[nodiscard]] std::int32_t held() const { return out_->held; }
    // ran_out while the expander still takes pieces.
    [[nodiscard]] End end() const { return end_; }
    [[nodiscard]] bool failed() const { return end_ == End::bad_byte || end_ == End::sink_failed; }

  private:
    PairExpander expander_;
    OutBuffer* out_;
    Sink& sink_;
    End end_ = End::ran_out;  // until the end mark comes, the pieces may still run out
};

}  // namespace textparts
