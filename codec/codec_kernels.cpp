/*
 * Picks the bulk-step functions for a code path as one table. A path without kernels gets three
 * null pointers, so callers must test them before calling.
 */
#include "codec/codec_kernels.hpp"

namespace textparts {

CodecKernels codec_kernels_for(CodePath path) {
    switch (path) {
#if defined(TEXTPARTS_X86_PATHS)
        case CodePath::sse2:
            // Run scanning has no SSE2 version, so the portable one fills that slot.
            return {&kernels::pack_groups_sse2, &kernels::unpack_groups_sse2,
                    &kernels::run_end_portable};
        case CodePath::avx2:
            return {&kernels::pack_groups_avx2, &kernels::unpack_groups_avx2,
                    &kernels::run_end_avx2};
        case CodePath::avx512:
            return {&kernels::pack_groups_avx512, &kernels::unpack_groups_avx512,
                    &kernels::run_end_avx512};
#endif
        default:  // the simple path, and paths not built here
            return {nullptr, nullptr, nullptr};
    }
}

}  // namespace textparts
