#pragma once

#include <cstdint>

#include "common/chunk.hpp"
#include "parts/part_kernels.hpp"

namespace textparts {

// Turns part bodies back into packed text: pair symbols become their two characters, CR and
// LF are skipped, and the end mark closes the text. No file is touched; the caller writes
// `out` when a call asks for it.
class PairExpander {
  public:
    enum class Step {
        need_input,  // all of the piece is taken
        flush,       // write what `out` holds, set it empty and call again
        done,        // the end mark is in `out`: write it, the text is complete
        bad_byte,    // a byte a part body may not hold
    };

    PairExpander() : kernels_(part_kernels_for(active_code_path())) {}

    // Takes bytes from [in, end), advancing `in`.
    Step expand(const std::uint8_t*& in, const std::uint8_t* end, OutBuffer& out);

  private:
    PartKernels kernels_;
};

}  // namespace textparts
