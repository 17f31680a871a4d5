#pragma once

#include <cstddef>
#include <cstdint>

#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "parts/pair_squeezer.hpp"

namespace textparts {

// A sink for the squeezer: besides write(out), next_part(index) ends the part being written
// and begins the one numbered `index` (counted from 0), and write_bytes(data, count) takes
// the characters that close the set.
template <typename S>
concept SqueezerSink = BufferSink<S> &&
    requires(S& sink, std::int64_t index, const std::uint8_t* data) {
    { sink.next_part(index) } -> std::same_as<bool>;
    { sink.write_bytes(data, std::size_t{}) } -> std::same_as<bool>;
};

// Drives a PairSqueezer: `sink` takes `out` each time the squeezer asks for a write, before
// each cut, and after the text, followed by the closing characters. A text that runs out
// without an end mark is closed the same way. Pieces come from a source through drive(),
// or one by one through take() and then finish().
template <SqueezerSink Sink>
class SqueezerDriver {
  public:
    enum class End {
        ended,          // the end mark came; the set is closed
        ran_out,        // the pieces ran out first; the set is closed all the same
        bad_pair,       // two equal characters that have no pair symbol; nothing more written
        source_failed,  // a read failed; the bytes still held were not written
        sink_failed,
    };

    SqueezerDriver(std::int32_t part_size, std::int32_t part_limit, std::int64_t header_length,
                   OutBuffer& out, Sink& sink)
        : squeezer_(part_size, part_limit, header_length), out_(out), sink_(sink) {}
    // Goes on from `from`, a squeezer() taken between two pieces, with the text that followed
    // them: the part it was in goes on after the characters it had put out by then, and the
    // later parts come whole.
    SqueezerDriver(OutBuffer& out, Sink& sink, const PairSqueezer& from)
        : squeezer_(from), out_(out), sink_(sink) {}

    template <PieceSourceFor Source>
    [[nodiscard]] End drive(Source& source) {
        while (state_ == State::running && source.next()) take(source.begin(), source.end());
        if (state_ == State::running && source.failed()) return End::source_failed;
        return finish();
    }

    // Squeezes one piece; answers where the squeezer stopped, before `end` only when the
    // text ended, a pair had no symbol or the sink failed. Once it has stopped, a piece is
    // left alone.
    const std::uint8_t* take(const std::uint8_t* in, const std::uint8_t* end) {
        while (state_ == State::running) {
            switch (squeezer_.squeeze(in, end, out_)) {
                case PairSqueezer::Step::need_input:
                    return in;
                case PairSqueezer::Step::flush:
                    if (!sink_.write(out_)) state_ = State::sink_failed;
                    break;
                case PairSqueezer::Step::cut:
                    if (!sink_.write(out_) || !sink_.next_part(squeezer_.part_index())) {
                        state_ = State::sink_failed;
                    }
                    break;
                case PairSqueezer::Step::end:
                    state_ = State::ended;
                    break;
                case PairSqueezer::Step::bad_pair:
                    state_ = State::bad_pair;
                    break;
            }
        }
        return in;
    }
    // After the last piece, once: the last write and the closing characters.
    [[nodiscard]] End finish() {
        if (state_ == State::bad_pair) return End::bad_pair;
        if (state_ == State::sink_failed) return End::sink_failed;
        const End closed = state_ == State::ended ? End::ended : End::ran_out;
        const PairSqueezer::Closing closing = squeezer_.closing();
        state_ = sink_.write(out_) && sink_.write_bytes(closing.characters.data(), closing.length)
                     ? State::closed
                     : State::sink_failed;
        return state_ == State::closed ? closed : End::sink_failed;
    }
    [[nodiscard]] bool failed() const {
        return state_ == State::bad_pair || state_ == State::sink_failed;
    }
    [[nodiscard]] const PairSqueezer& squeezer() const { return squeezer_; }

  private:
    enum class State { running, ended, closed, bad_pair, sink_failed };

    PairSqueezer squeezer_;
    OutBuffer& out_;
    Sink& sink_;
    State state_ = State::running;
};

}  // namespace textparts
