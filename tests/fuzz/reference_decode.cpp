#include "tests/fuzz/reference_decode.hpp"

#include <algorithm>
#include <cstdint>

namespace textparts::fuzz {

namespace {

std::int64_t value(char c) {
    return static_cast<std::int64_t>(static_cast<std::int8_t>(c)) - 48;
}

// The low eight bits of v / 256^n, the division truncating toward zero.
char byte(std::int64_t v, int n) {
    return static_cast<char>(static_cast<std::uint8_t>((v / (std::int64_t{1} << (8 * n))) & 255));
}

}  // namespace

ReferenceDecoded decode_reference(std::string_view text) {
    ReferenceDecoded decoded;
    std::size_t at = 0;
    const auto next = [&](char& c) {
        if (at == text.size()) return false;
        c = text[at++];
        return true;
    };
    // The run length behind a run mark or a final-run mark.
    const auto count = [&](std::int64_t& length) {
        std::int64_t marks = 0;
        char d = 0;
        for (;;) {
            if (!next(d)) return false;
            if (d != '}') break;
            ++marks;
        }
        length = std::max<std::int64_t>(77 * marks + (static_cast<std::uint8_t>(d) - 48), 0);
        return true;
    };
    const auto ended = [&decoded] {
        decoded.end = ReferenceDecoded::End::text_ended;
        return decoded;
    };
    for (;;) {
        char x = 0;
        if (!next(x)) return decoded;
        if (x == '~') return ended();
        if (x == '}') {
            std::int64_t length = 0;
            char y1 = 0;
            char y2 = 0;
            char y3 = 0;
            if (!count(length) || !next(y1) || !next(y2) || !next(y3)) return decoded;
            const std::int64_t w = value(y1) * 4096 + value(y2) * 64 + value(y3);
            decoded.bytes.append(static_cast<std::size_t>(length), byte(w, 1));
            decoded.bytes += byte(w, 0);
            continue;
        }
        if (x == '|') {
            std::int64_t length = 0;
            char y1 = 0;
            char y2 = 0;
            if (!count(length) || !next(y1) || !next(y2)) return decoded;
            decoded.bytes.append(static_cast<std::size_t>(length),
                                 byte(value(y1) * 64 + value(y2), 0));
            return ended();
        }
        char x2 = 0;
        if (!next(x2)) return decoded;
        if (x2 == '~') {
            decoded.end = ReferenceDecoded::End::damaged;
            return decoded;
        }
        char x3 = 0;
        if (!next(x3)) return decoded;
        if (x3 == '~') {
            const std::int64_t k = value(x) * 64 + value(x2);
            decoded.bytes += byte(k % 64 + 4 * (k / 64), 0);
            return ended();
        }
        char x4 = 0;
        if (!next(x4)) return decoded;
        if (x4 == '~') {
            const std::int64_t w = value(x) * 4096 + value(x2) * 64 + value(x3);
            decoded.bytes += byte(w, 1);
            decoded.bytes += byte(w, 0);
            return ended();
        }
        const std::int64_t v = value(x) * 262144 + value(x2) * 4096 + value(x3) * 64 + value(x4);
        decoded.bytes += byte(v, 2);
        decoded.bytes += byte(v, 1);
        decoded.bytes += byte(v, 0);
    }
}

}  // namespace textparts::fuzz
