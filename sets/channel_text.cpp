#include "sets/channel_text.hpp"

#include "common/fixed_string.hpp"
#include "parts/part_format.hpp"

#include "common/code_path.hpp"
#include "common/code_path_targets.hpp"

#if defined(TEXTPARTS_X86_PATHS)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textparts {

namespace {

using Reader = ChannelText::Reader;
using Place = ChannelText::Place;

constexpr std::uint8_t kSkipped = '\n';
constexpr std::uint8_t kNoBreakSpace = 0xA0;
constexpr std::uint32_t kByteOrderMark = 0xFEFF;

constexpr bool is_blank(std::uint8_t b) {
    return b == ' ' || b == '\t';
}

// The part byte a character stands for: U+00A1-U+00DF, or U+FF61-U+FF9F (how Shift JIS shows
// the same bytes); -1 for any other.
constexpr int part_byte_of(std::uint32_t code) {
    if (code >= 0xA1 && code <= 0xDF) return static_cast<int>(code);
    if (code >= 0xFF61 && code <= 0xFF9F) return static_cast<int>(code - 0xFEC0);
    return -1;
}

// A name's byte: any character up to U+00FF, or one of the katakana.
constexpr int name_byte_of(std::uint32_t code) {
    if (code <= 0xFF) return static_cast<int>(code);
    return part_byte_of(code);
}

void count_fixed(Reader& r) {
    if (++r.taken == part_format::kNameLengthAt) r.place = Place::name_length;
}

void start_name(Reader& r, std::uint8_t length_character) {
    const int length = length_character - part_format::kNameLengthBase;
    r.name_left = static_cast<std::int16_t>(length > 0 ? length : 0);
    r.place = length > 0 ? Place::name : Place::body;
}

void count_name(Reader& r) {
    if (--r.name_left == 0) r.place = Place::body;
}

// The bytes as they stand: `out` is what byte `b` becomes; false when a part can't hold it
// there (the check will say so; for deciding only).
bool step_as_is(Reader& r, std::uint8_t b, std::uint8_t& out) {
    out = b;
    if (part_format::is_line_break(b)) return true;
    switch (r.place) {
        case Place::fixed: {
            if (is_blank(b) || b == kNoBreakSpace) {
                out = kSkipped;
                return true;
            }
            const bool in_code = r.taken >= part_format::kSetCodeAt;
            count_fixed(r);
            return b < 0x80 || (in_code && b >= 0xA1 && b <= 0xD8);
        }
        case Place::name_length:
            start_name(r, b);
            return b >= part_format::kNameLengthBase &&
                   b - part_format::kNameLengthBase <= static_cast<int>(NameText::max_length);
        case Place::name:
            if (b == ' ') {
                out = kSkipped;
                return true;
            }
            count_name(r);
            return true;
        case Place::body:
            if (is_blank(b) || b == kNoBreakSpace) {
                out = kSkipped;
                return true;
            }
            if (b == packed::kEndMark) r.place = Place::behind;
            return part_format::kBodyTable[b].kind != part_format::BodyByte::bad;
        case Place::behind:
            if (is_blank(b) || b == kNoBreakSpace) out = kSkipped;
            return true;
    }
    return false;
}

// A whole UTF-8 character `code` whose last byte is `b`.
bool utf8_character(Reader& r, std::uint32_t code, std::uint8_t b, std::uint8_t& out) {
    out = kSkipped;
    if (code == kByteOrderMark && r.place != Place::name && r.place != Place::name_length) {
        return true;
    }
    const int byte = part_byte_of(code);
    switch (r.place) {
        case Place::fixed: {
            if (code == kNoBreakSpace) return true;
            const bool in_code = r.taken >= part_format::kSetCodeAt;
            count_fixed(r);
            if (byte < 0) return false;
            out = static_cast<std::uint8_t>(byte);
            return in_code && byte <= 0xD8;
        }
        case Place::name_length:
            return false;
        case Place::name: {
            const int carried = name_byte_of(code);
            if (carried < 0) return false;
            out = static_cast<std::uint8_t>(carried);
            count_name(r);
            return true;
        }
        case Place::body:
            if (code == kNoBreakSpace) return true;
            if (byte < 0) return false;
            out = static_cast<std::uint8_t>(byte);
            return true;
        case Place::behind:
            // Anything behind the end mark is only counted.
            if (code != kNoBreakSpace) out = byte < 0 ? b : static_cast<std::uint8_t>(byte);
            return true;
    }
    return false;
}

// Starts a character at lead byte `b`; false for a byte no character begins with.
bool utf8_lead(Reader& r, std::uint8_t b) {
    r.low = 0x80;
    r.high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        r.need = 1;
        r.code = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        r.need = 2;
        r.code = b & 0x0Fu;
        if (b == 0xE0) r.low = 0xA0;   // no overlong forms
        if (b == 0xED) r.high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        r.need = 3;
        r.code = b & 0x07u;
        if (b == 0xF0) r.low = 0x90;
        if (b == 0xF4) r.high = 0x8F;
    } else {
        return false;
    }
    return true;
}

// UTF-8 whose characters stand for part bytes: the bytes of a character become LFs but its
// last, which becomes its part byte.
bool step_utf8(Reader& r, std::uint8_t b, std::uint8_t& out) {
    if (r.need > 0) {
        out = kSkipped;
        if (b < r.low || b > r.high) {
            if (r.place != Place::behind) return false;
            r.need = 0;  // behind the end mark, only counted
            out = b;
            return true;
        }
        r.code = (r.code << 6) | (b & 0x3Fu);
        r.low = 0x80;
        r.high = 0xBF;
        if (--r.need > 0) return true;
        return utf8_character(r, r.code, b, out);
    }
    if (b < 0x80) return step_as_is(r, b, out);
    out = kSkipped;
    if (utf8_lead(r, b)) return true;
    if (r.place != Place::behind) return false;
    out = b;
    return true;
}

bool is_blank_byte(std::uint8_t b) {
    return is_blank(b) || b == kNoBreakSpace;
}

// The first of data[from, size) that is a space, a tab or 0xA0, or size: byte by byte, the
// simple path.
std::size_t find_blank_simple(const std::uint8_t* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
    while (i < size && !is_blank_byte(data[i])) ++i;
    return i;
}

// A clean part holds no byte whose low seven bits are 0x20 or less (0x00-0x20, 0x80-0xA0),
// so one mask and one compare per vector rule out all three blanks; a block of 64 with such
// a byte (a line break, say) is looked at byte by byte.
std::size_t blank_in_block(const std::uint8_t* data, std::size_t at) {
    for (std::size_t k = at; k < at + 64; ++k) {
        if (is_blank_byte(data[k])) return k;
    }
    return at + 64;
}

#if defined(TEXTPARTS_SSE2_PATH)
std::size_t find_blank_sse2(const std::uint8_t* data, std::size_t from, std::size_t size) {
    const __m128i low_bits = _mm_set1_epi8(0x7F);
    const __m128i above = _mm_set1_epi8(' ' + 1);
    const auto low = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return _mm_cmpgt_epi8(above, _mm_and_si128(block, low_bits));
    };
    std::size_t i = from;
    for (; i + 64 <= size; i += 64) {
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(low(i), low(i + 16)), _mm_or_si128(low(i + 32), low(i + 48)));
        if (_mm_movemask_epi8(hit) == 0) continue;
        const std::size_t found = blank_in_block(data, i);
        if (found < i + 64) return found;
    }
    return find_blank_simple(data, i, size);
}
#endif

#if defined(TEXTPARTS_X86_PATHS)
TEXTPARTS_KERNEL(TEXTPARTS_AVX2_FEATURES)
std::size_t find_blank_avx2(const std::uint8_t* data, std::size_t from, std::size_t size) {
    const __m256i low_bits = _mm256_set1_epi8(0x7F);
    const __m256i above = _mm256_set1_epi8(' ' + 1);
    std::size_t i = from;
    for (; i + 64 <= size; i += 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        const __m256i hit =
            _mm256_or_si256(_mm256_cmpgt_epi8(above, _mm256_and_si256(first, low_bits)),
                            _mm256_cmpgt_epi8(above, _mm256_and_si256(second, low_bits)));
        if (_mm256_movemask_epi8(hit) == 0) continue;
        const std::size_t found = blank_in_block(data, i);
        if (found < i + 64) return found;
    }
    return find_blank_simple(data, i, size);
}
#endif

ChannelText::BlankScan blank_scan_for(CodePath path) {
    switch (path) {
        case CodePath::simple:
            break;
        case CodePath::sse2:
#if defined(TEXTPARTS_SSE2_PATH)
            return find_blank_sse2;
#else
            break;
#endif
        case CodePath::avx2:
        case CodePath::avx512:
#if defined(TEXTPARTS_X86_PATHS)
            return find_blank_avx2;
#else
            break;
#endif
    }
    return find_blank_simple;
}

constexpr bool is_plain(std::uint8_t b) {
    return b > ' ' && b < packed::kEndMark;
}

// The first of data[from, size) that is not a plain body byte 0x21-0x7D, or size: bytes that
// both readings take as they stand.
std::size_t find_unplain(const std::uint8_t* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(' ');
    const __m128i above = _mm_set1_epi8(static_cast<char>(packed::kEndMark));
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i plain =
            _mm_and_si128(_mm_cmpgt_epi8(block, below), _mm_cmplt_epi8(block, above));
        if (_mm_movemask_epi8(plain) != 0xFFFF) break;
    }
#endif
    while (i < size && is_plain(data[i])) ++i;
    return i;
}

bool in_body(const Reader& r) {
    return r.place == Place::body && r.need == 0;
}

}  // namespace

ChannelText::ChannelText() : find_blank_(blank_scan_for(active_code_path())) {}

void ChannelText::begin_part(bool with_header, bool decoded) {
    raw_ = Reader{};
    raw_.place = with_header ? Place::fixed : Place::body;
    utf8_ = raw_;
    raw_refused_ahead_ = false;
    is_following_ = false;
    looking_ = false;
    reading_ = decoded ? ChannelReading::as_is : ChannelReading::undecided;
}

ChannelText::Taken ChannelText::take(std::uint8_t* data, std::size_t size) {
    std::size_t from = 0;
    for (;;) {
        switch (reading_) {
            case ChannelReading::as_is:
                if (is_following_) return take_following(data, from, size);
                return Taken{.count = take_as_is(data, from, size)};
            case ChannelReading::neither:
                return Taken{.count = take_as_is(data, from, size)};
            case ChannelReading::utf8:
                return take_utf8(data, from, size);
            case ChannelReading::undecided: {
                const Taken taken = take_undecided(data, from, size);
                if (reading_ == ChannelReading::undecided || taken.count == size) return taken;
                from = taken.count;
                break;
            }
        }
    }
}

std::size_t ChannelText::take_as_is(std::uint8_t* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
    while (i < size && raw_.place != Place::body && raw_.place != Place::behind) {
        (void)step_as_is(raw_, data[i], data[i]);
        ++i;
    }
    // In the body the bytes stand as they are but the blanks; the check judges the rest.
    for (i = find_blank_(data, i, size); i < size; i = find_blank_(data, i + 1, size)) {
        data[i] = kSkipped;
    }
    return size;
}

ChannelText::Taken ChannelText::take_utf8(std::uint8_t* data, std::size_t from, std::size_t size) {
    std::size_t i = from;
    while (i < size) {
        if (in_body(utf8_)) {
            i = find_unplain(data, i, size);
            if (i == size) break;
        }
        std::uint8_t turned = 0;
        if (!step_utf8(utf8_, data[i], turned)) return Taken{.count = i, .refused = true};
        data[i] = turned;
        ++i;
    }
    return Taken{.count = size};
}

ChannelText::Taken ChannelText::take_undecided(std::uint8_t* data, std::size_t from,
                                               std::size_t size) {
    std::size_t i = from;
    // Up to the first byte the readings turn differently, both agree: turned and kept.
    while (i < size) {
        if (in_body(raw_) && in_body(utf8_)) {
            i = find_unplain(data, i, size);
            if (i == size) break;
        }
        Reader raw = raw_;
        Reader utf8 = utf8_;
        std::uint8_t as_is = 0;
        std::uint8_t decoded = 0;
        const bool raw_takes = step_as_is(raw, data[i], as_is);
        const bool utf8_takes = step_utf8(utf8, data[i], decoded);
        // A character begun is taken only once it is whole: the look ahead finishes it.
        if (!raw_takes && utf8_takes && utf8.need > 0) break;
        if (!raw_takes || !utf8_takes) {
            decide(raw_takes, utf8_takes);
            return Taken{.count = i};
        }
        if (as_is != decoded || utf8.need > 0) break;
        raw_ = raw;
        utf8_ = utf8;
        data[i] = as_is;
        ++i;
        if (raw_.place == Place::behind) {
            reading_ = ChannelReading::as_is;
            return Taken{.count = i};
        }
    }
    if (i == size) return Taken{.count = size};
    // From here the two differ: the first byte further on that one refuses decides.
    raw_ahead_ = raw_;
    utf8_ahead_ = utf8_;
    raw_refused_ahead_ = false;
    if (scan(raw_ahead_, utf8_ahead_, data + i, size - i)) return Taken{.count = i};
    looking_ = true;
    return Taken{.count = i, .undecided = true};
}

bool ChannelText::scan(Reader& raw, Reader& utf8, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t ignored = 0;
        if (raw_refused_ahead_) {
            // The bytes as they stand are out; UTF-8 takes the part if its character is whole
            // and stands for a part byte, else neither reading takes it.
            const bool utf8_takes = step_utf8(utf8, data[i], ignored);
            if (utf8_takes && utf8.need > 0) continue;
            decide(false, utf8_takes);
            return true;
        }
        const bool raw_takes = step_as_is(raw, data[i], ignored);
        const bool utf8_takes = step_utf8(utf8, data[i], ignored);
        if (!raw_takes && utf8_takes && utf8.need > 0) {
            raw_refused_ahead_ = true;
            continue;
        }
        if (!raw_takes || !utf8_takes) {
            decide(raw_takes, utf8_takes);
            return true;
        }
        if (raw.place == Place::behind && utf8.place == Place::behind) {
            reading_ = ChannelReading::as_is;
            return true;
        }
    }
    return false;
}

void ChannelText::look(const std::uint8_t* data, std::size_t size) {
    if (scan(raw_ahead_, utf8_ahead_, data, size)) looking_ = false;
}

void ChannelText::look_end() {
    // A character cut by the end after the bytes as they stand were out: neither takes it.
    if (reading_ == ChannelReading::undecided) {
        reading_ = raw_refused_ahead_ ? ChannelReading::neither : ChannelReading::as_is;
    }
    looking_ = false;
}

void ChannelText::settle() {
    looking_ = false;
    if (reading_ != ChannelReading::undecided) return;
    // Where the bytes as they stand were refused already, UTF-8 is inside a character the
    // piece did not finish: neither takes it, and the check names the byte.
    if (raw_refused_ahead_) {
        reading_ = ChannelReading::neither;
        return;
    }
    reading_ = ChannelReading::as_is;
    is_following_ = true;
    following_ = utf8_;
}

ChannelText::Taken ChannelText::take_following(std::uint8_t* data, std::size_t from,
                                               std::size_t size) {
    std::size_t i = from;
    while (i < size) {
        Reader raw = raw_;
        Reader utf8 = following_;
        std::uint8_t as_is = 0;
        std::uint8_t ignored = 0;
        const bool raw_takes = step_as_is(raw, data[i], as_is);
        const bool utf8_takes = step_utf8(utf8, data[i], ignored);
        if (!raw_takes && utf8_takes) {
            // Only UTF-8 takes it, if its character is whole within the piece.
            Reader rest = utf8;
            bool whole = rest.need == 0;
            for (std::size_t k = i + 1; !whole && k < size; ++k) {
                if (!step_utf8(rest, data[k], ignored)) break;
                whole = rest.need == 0;
            }
            if (whole) return Taken{.count = i, .refused = true, .mixed = true};
        }
        raw_ = raw;
        following_ = utf8;
        data[i] = as_is;
        ++i;
        if (!utf8_takes || !raw_takes || raw_.place == Place::behind) {
            is_following_ = false;
            break;
        }
    }
    return Taken{.count = take_as_is(data, i, size)};
}

void ChannelText::decide(bool raw_takes, bool utf8_takes) {
    if (raw_takes) {
        reading_ = ChannelReading::as_is;
    } else {
        reading_ = utf8_takes ? ChannelReading::utf8 : ChannelReading::neither;
    }
}

}  // namespace textparts
