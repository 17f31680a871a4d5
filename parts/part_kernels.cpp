/*
 * Picks the bulk functions for a code path; null pointers make the squeezer and the expander work
 * byte by byte, as happens for each path when the x86 kernels aren't built.
 */
#include "parts/part_kernels.hpp"

namespace textparts {

PartKernels part_kernels_for(CodePath path) {
    switch (path) {
#if defined(TEXTPARTS_X86_PATHS)
        case CodePath::sse2:
            return {&kernels::squeeze_sse2, &kernels::expand_sse2};
        case CodePath::avx2:
            return {&kernels::squeeze_avx2, &kernels::expand_avx2};
        case CodePath::avx512:
            return {&kernels::squeeze_avx512, &kernels::expand_avx512};
#endif
        default:  // the simple path, and paths not built here
            return {nullptr, nullptr};
    }
}

}  // namespace textparts
