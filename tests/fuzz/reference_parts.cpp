/*
 * Models the part format on strings in memory: reading the header, unfolding bodies into packed
 * text, folding packed text into a body, and predicting the sizes of buffered writes. The header
 * reader returns the index where the first body begins; ReferenceText carries its text and end
 * state from one body to the next. The offsets in squeeze_reference invert those in take_body, so
 * the two must change together.
 */
#include "tests/fuzz/reference_parts.hpp"

#include <cstdint>

namespace textparts::fuzz {

namespace {

bool in_set_code_alphabet(std::uint8_t c) {
    return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xD8);
}

}  // namespace

ReferenceHeader read_header_reference(std::string_view first_part) {
    ReferenceHeader header;
    std::size_t at = 0;
    // The next byte that is neither CR nor LF, or -1 at the end of the part.
    const auto next = [&]() -> int {
        while (at < first_part.size()) {
            // The unsigned cast keeps bytes from 0x80 up positive, so none can pass for the -1
            // that means the end.
            const auto c = static_cast<std::uint8_t>(first_part[at++]);
            if (c != '\r' && c != '\n') return c;
        }
        return -1;
    };
    std::string magic;
    for (int i = 0; i < 4; ++i) {
        const int c = next();
        if (c < 0) break;
        magic += static_cast<char>(c);
    }
    if (magic != "ZQWK") {
        header.failure = status::damaged;
        return header;
    }
    for (int i = 0; i < 4; ++i) {
        const int c = next();
        if (c < 0 || !in_set_code_alphabet(static_cast<std::uint8_t>(c))) {
            header.failure = status::bad_settings;
            return header;
        }
    }
    // The end of the part gives -1, which is below the space and so is refused here too. A space
    // means an empty name, 'G' one of 39 characters.
    const int length_character = next();
    if (length_character < ' ' || length_character > ' ' + 39) {
        header.failure = status::damaged;
        return header;
    }
    for (int i = 0; i < length_character - ' '; ++i) {
        const int c = next();
        if (c < 0 || c == '\\' || c == '/' || c == ':' || c == '\0') {
            header.failure = status::damaged;
            return header;
        }
        header.name += c == '$' ? ' ' : static_cast<char>(c);
    }
    // Line breaks behind the last name character are not consumed here; take_body skips them.
    header.body_start = at;
    return header;
}

void ReferenceText::take_body(std::string_view body) {
    for (const char byte : body) {
        if (end != End::open) return;
        const auto b = static_cast<std::uint8_t>(byte);
        if (b == '\r' || b == '\n') continue;
        // 0x21-0x2F stand for doubled 0x6F-0x7D, and 0xA1-0xDF further down for doubled 0x30-0x6E.
        if (b >= 0x21 && b <= 0x2F) {
            text.append(2, static_cast<char>(b + 0x4E));
        } else if (b >= 0x30 && b <= 0x7D) {
            text += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            text.append(2, static_cast<char>(b - 0x71));
        } else if (b == '~') {
            text += '~';
            end = End::end_mark;
        } else {
            end = End::bad_byte;
        }
    }
}

std::vector<std::size_t> joiner_writes_reference(std::string_view body) {
    constexpr std::size_t kBufferSize = 200000;
    std::vector<std::size_t> writes;
    std::size_t held = 0;
    for (const char byte : body) {
        const auto b = static_cast<std::uint8_t>(byte);
        if (b == '~') break;
        const bool pair = (b >= 0x21 && b <= 0x2F) || (b >= 0xA1 && b <= 0xDF);
        // With 199998 held, that much is written and the pair starts the next buffer at 2. A pair
        // thus brings the buffer to 199999 at most; only a single character fills it.
        if (pair && held > kBufferSize - 3) {
            writes.push_back(held);
            held = 0;
        }
        held += pair ? 2 : 1;
        if (held == kBufferSize) {
            writes.push_back(held);
            held = 0;
        }
    }
    writes.push_back(held + 1);  // the end mark closes the text
    return writes;
}

std::string squeeze_reference(std::string_view packed) {
    std::string body;
    std::size_t at = 0;
    while (at < packed.size() && packed[at] != '~') {
        const auto c = static_cast<std::uint8_t>(packed[at]);
        if (at + 1 < packed.size() && packed[at + 1] == packed[at]) {
            // Of "aaa" the first two become 0xD2 (0x61 + 0x71) and the third stays plain.
            body += static_cast<char>(c <= 0x6E ? c + 0x71 : c - 0x4E);
            at += 2;
        } else {
            body += static_cast<char>(c);
            at += 1;
        }
    }
    return body + '~';
}

}  // namespace textparts::fuzz
