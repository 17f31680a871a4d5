#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace textparts::part_format {

// The first part begins with the magic, the set code, a name length character (32 plus the
// length) and the set name with its spaces written as '$'. The body follows.
inline constexpr std::string_view kMagic = "ZQWK";
inline constexpr std::uint8_t kNameLengthBase = 32;
inline constexpr std::size_t kFixedHeaderLength = 9;  // magic, set code, name length
inline constexpr char kHeaderSpace = '$';

// Part numbers run 00 to 99.
inline constexpr int kMaxParts = 100;
inline constexpr std::string_view kFirstPartSuffix = "00.txt";

inline constexpr std::uint8_t kEndMark = '~';

// Two equal packed-text characters travel as one pair symbol: '0'-'n' map to 0xA1-0xDF and
// 'o'-'}' to 0x21-0x2F. -1 for a character that has none.
constexpr int pair_symbol(std::uint8_t c) {
    if (c >= 0x30 && c <= 0x6E) return c + 0x71;
    if (c >= 0x6F && c <= 0x7D) return c - 0x4E;
    return -1;
}

// What a reader makes of one body byte.
enum class BodyByte : std::uint8_t { skip, plain, pair, end, bad };

struct BodyMeaning {
    BodyByte kind = BodyByte::bad;
    std::uint8_t character = 0;  // the packed-text character of a plain byte or a pair
};

constexpr std::array<BodyMeaning, 256> make_body_table() {
    std::array<BodyMeaning, 256> table{};
    table['\r'] = {BodyByte::skip, 0};
    table['\n'] = {BodyByte::skip, 0};
    for (std::size_t b = 0x21; b <= 0x2F; ++b) {
        table[b] = {BodyByte::pair, static_cast<std::uint8_t>(b + 0x4E)};
    }
    for (std::size_t b = 0x30; b <= 0x7D; ++b) {
        table[b] = {BodyByte::plain, static_cast<std::uint8_t>(b)};
    }
    table[kEndMark] = {BodyByte::end, kEndMark};
    for (std::size_t b = 0xA1; b <= 0xDF; ++b) {
        table[b] = {BodyByte::pair, static_cast<std::uint8_t>(b - 0x71)};
    }
    return table;
}

inline constexpr std::array<BodyMeaning, 256> kBodyTable = make_body_table();

}  // namespace textparts::part_format
