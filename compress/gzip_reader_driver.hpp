#pragma once

#include <cstdint>

#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "compress/gzip_reader.hpp"

namespace textparts {

// Drives a GzipReader: `sink` takes `out` each time the reader asks for a write and once more
// at finish(), when the stream has ended with nothing after it, but never after a fault: the
// bytes still held are dropped, so a sink sees the last of the bytes only from a sound
// stream. Pieces come from a source through drive(), or one by one through take() and then
// finish().
template <BufferSink Sink>
class GzipReaderDriver {
  public:
    enum class End {
        done,           // the stream ended and nothing followed it
        ran_out,        // still taking pieces
        damaged,        // reader().fault() says why
        source_failed,  // a read failed; the bytes still held were not written
        sink_failed,
    };

    GzipReaderDriver(GzipReader& reader, OutBuffer& out, Sink& sink)
        : reader_(reader), out_(out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (end_ == End::ran_out && source.next()) take(source.begin(), source.end());
        if (end_ == End::ran_out && source.failed()) return End::source_failed;
        return finish();
    }

    // Decompresses one piece; answers where the reader stopped, before `end` only on a fault
    // or a failed sink.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (end_ == End::ran_out) {
            const GzipReader::Step step = reader_.inflate(in, end, out_);
            if (step == GzipReader::Step::need_input || step == GzipReader::Step::done) break;
            if (step == GzipReader::Step::damaged) end_ = End::damaged;
            if (step == GzipReader::Step::flush && !sink_.write(out_)) end_ = End::sink_failed;
        }
        return in;
    }
    // After the last piece: the verdict, and the last write when the stream is sound.
    [[nodiscard]] End finish() {
        if (end_ != End::ran_out) return end_;
        if (reader_.finish() == GzipReader::Step::damaged) {
            end_ = End::damaged;
        } else {
            end_ = sink_.write(out_) ? End::done : End::sink_failed;
        }
        return end_;
    }
    [[nodiscard]] End end() const { return end_; }
    [[nodiscard]] bool failed() const { return end_ == End::damaged || end_ == End::sink_failed; }

  private:
    GzipReader& reader_;
    OutBuffer& out_;
    Sink& sink_;
    End end_ = End::ran_out;
};

}  // namespace textparts
