#pragma once

// Part bytes as channels store them again: read as ISO 8859-1, or (0xA1-0xDF) as Shift JIS's
// half-width katakana U+FF61-U+FF9F, and written as UTF-8.

#include <cstdint>
#include <string>

namespace textparts::test {

inline std::string latin1_to_utf8(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

inline std::string katakana_to_utf8(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0xA1 && b <= 0xDF) {
            const unsigned code = b + 0xFEC0u;
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(c);
        }
    }
    return text;
}

}  // namespace textparts::test
