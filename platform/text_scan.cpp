// The scan that text-mode reads start with, sixteen bytes at a time where SSE2 is the
// baseline. It is the platform's own: it runs under every code path, since it decides no
// byte of output, only whether a chunk needs translating.

#include "platform/text_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textparts::platform {

char* find_cr_or_end_of_text(char* begin, char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i end_of_text = _mm_set1_epi8(kEndOfText);
    const auto special = [&](__m128i chars) {
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chars, cr), _mm_cmpeq_epi8(chars, end_of_text)));
    };
    // Part files and packed text hold no byte below 0x1B but CR and LF, so a block whose
    // least byte is above 0x1A is passed over with one compare.
    const __m128i above = _mm_set1_epi8(kEndOfText + 1);
    for (; end - begin >= 64; begin += 64) {
        __m128i chars[4];
        for (std::ptrdiff_t i = 0; i < 4; ++i) {
            chars[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + 16 * i));
        }
        const __m128i least =
            _mm_min_epu8(_mm_min_epu8(chars[0], chars[1]), _mm_min_epu8(chars[2], chars[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, above), least)) == 0xFFFF) {
            continue;
        }
        for (std::ptrdiff_t i = 0; i < 4; ++i) {
            if (const int found = special(chars[i]); found != 0) {
                return begin + 16 * i + __builtin_ctz(static_cast<unsigned>(found));
            }
        }
    }
    for (; end - begin >= 16; begin += 16) {
        const int found = special(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin)));
        if (found != 0) return begin + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (begin < end && *begin != '\r' && *begin != kEndOfText) ++begin;
    return begin;
}

}  // namespace textparts::platform
