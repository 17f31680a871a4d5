#pragma once

#include <array>
#include <cstdint>

#include "codec/codec_kernels.hpp"
#include "common/chunk.hpp"

namespace textparts {

// Turns bytes into packed text. The input may come in pieces of any size: a record or a run
// that spans two pieces comes out as if the input had come whole. No file is touched; the
// caller writes `out` whenever a call asks for it.
class PackedEncoder {
  public:
    enum class Step {
        need_input,  // all of the input piece is taken
        flush,       // write what `out` holds, set it empty and call again
        done,        // finish() has put the end record into `out`
    };

    PackedEncoder() : kernels_(codec_kernels_for(active_code_path())) {}

    // Takes bytes from [in, end), advancing `in`.
    Step encode(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);
    // After the last piece: puts the end record. Call until it answers done.
    Step finish(OutBuffer& out);

  private:
    void start_run(std::uint8_t byte);
    void owe_run_record(std::uint8_t carried);
    void owe_group(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
    void owe_end_record();
    bool pay_owed(OutBuffer& out);

    // Bytes taken at a record start, before they can be told to be a group or a run.
    std::array<std::uint8_t, 3> pending_{};
    int pending_count_ = 0;

    bool in_run_ = false;
    std::uint8_t run_byte_ = 0;
    std::int64_t run_length_ = 0;

    // Characters of the last record that did not fit into `out` yet: a lead character, a
    // number of run marks, then up to four characters that are never split between writes.
    std::uint8_t owed_lead_ = 0;
    std::int64_t owed_marks_ = 0;
    std::array<std::uint8_t, 4> owed_tail_{};
    int owed_tail_length_ = 0;

    bool finished_ = false;
    CodecKernels kernels_;
};

}  // namespace textparts
