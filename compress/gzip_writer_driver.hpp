#pragma once

#include <cstdint>

#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "compress/gzip_writer.hpp"

namespace textparts {

// Drives a GzipWriter: `sink` takes `out` each time the writer asks for a write and once
// more after the trailer. Pieces come from a source through drive(), or one by one through
// take() and then finish(). The writer must have been started.
template <BufferSink Sink>
class GzipWriterDriver {
  public:
    enum class End {
        ok,             // the trailer is written
        source_failed,  // a read failed; nothing more was written
        sink_failed,
        writer_failed,  // the writer was not started, or zlib refused
    };

    GzipWriterDriver(GzipWriter& writer, OutBuffer& out, Sink& sink)
        : writer_(writer), out_(out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (end_ == End::ok && source.next()) take(source.begin(), source.end());
        if (end_ != End::ok) return end_;
        if (source.failed()) return End::source_failed;
        return finish();
    }

    // Compresses one piece; answers where the writer stopped, before `end` only when it or
    // the sink failed.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (end_ == End::ok) {
            const GzipWriter::Step step = writer_.compress(in, end, out_);
            if (step == GzipWriter::Step::need_input) break;
            if (step == GzipWriter::Step::flush && !sink_.write(out_)) end_ = End::sink_failed;
            if (step == GzipWriter::Step::failed || step == GzipWriter::Step::done) {
                end_ = End::writer_failed;
            }
        }
        return in;
    }
    // The block under way ended (GzipWriter::end_block), its bytes written where `out` fills;
    // false when the writer or the sink failed.
    bool end_block() {
        while (end_ == End::ok) {
            const GzipWriter::Step step = writer_.end_block(out_);
            if (step == GzipWriter::Step::need_input) return true;
            if (step == GzipWriter::Step::failed) end_ = End::writer_failed;
            if (step == GzipWriter::Step::flush && !sink_.write(out_)) end_ = End::sink_failed;
        }
        return false;
    }
    // After the last piece: the trailer and the last write.
    [[nodiscard]] End finish() {
        while (end_ == End::ok) {
            const GzipWriter::Step step = writer_.finish(out_);
            if (step == GzipWriter::Step::failed) end_ = End::writer_failed;
            if (step == GzipWriter::Step::flush && !sink_.write(out_)) end_ = End::sink_failed;
            if (step == GzipWriter::Step::done) {
                if (!sink_.write(out_)) end_ = End::sink_failed;
                break;
            }
        }
        return end_;
    }
    [[nodiscard]] bool failed() const { return end_ != End::ok; }

  private:
    GzipWriter& writer_;
    OutBuffer& out_;
    Sink& sink_;
    End end_ = End::ok;
};

}  // namespace textparts
