#pragma once

#include <array>
#include <cstdint>

#include "codec/codec_kernels.hpp"
#include "common/chunk.hpp"

namespace textparts {

// Turns packed text back into bytes. The text may come in pieces of any size; a record that
// spans two pieces decodes as if the text had come whole. No file is touched: the caller
// writes `out` when a call asks for it, and also when the text ends. When the pieces run out
// before the text ends, an unfinished record puts nothing into `out`.
//
// Characters are not checked. Whatever stands in a data position enters the arithmetic with
// its code, read as a signed 8-bit number, minus 48; values combine in signed 32-bit numbers
// with divisions that truncate toward zero.
class PackedDecoder {
  public:
    enum class Step {
        need_input,  // all of the piece is taken and the text goes on
        flush,       // write what `out` holds, set `held` to 0 and call again
        done,        // the text has ended; what `out` holds is the last of the output
        damaged,     // an end mark where a group's second character belongs; stays so
    };

    PackedDecoder() : kernels_(codec_kernels_for(active_code_path())) {}

    // Takes characters from [in, end), advancing `in`.
    Step decode(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);

  private:
    enum class Phase : std::uint8_t {
        record_start,
        run_count,
        final_count,
        run_data,
        final_data,
        group_data,
        emitting,  // a complete record waits for room in `out`
        ended,
        damaged,  // like ended: nothing more is decoded
    };
    enum class Record : std::uint8_t { group, two_byte_tail, one_byte_tail, run, final_run };

    void take_count_character(std::uint8_t c);
    void complete(Record record);
    // Puts the complete record into `out`; false while `out` must be written first.
    bool emit(OutBuffer& out);
    bool emit_long_run(OutBuffer& out, std::int64_t full_buffers_above);

    Phase phase_ = Phase::record_start;
    Phase after_emit_ = Phase::record_start;
    Record record_ = Record::group;
    std::array<std::int32_t, 4> values_{};
    int value_count_ = 0;
    std::int64_t marks_ = 0;
    std::int64_t length_ = 0;
    std::array<std::uint8_t, 3> bytes_{};
    bool buffer_filled_ = false;  // a long run's bytes already fill `out`
    CodecKernels kernels_;
};

}  // namespace textparts
