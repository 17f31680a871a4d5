#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/packed_text.hpp"
#include "common/set_code.hpp"

namespace textparts::part_format {

// The first part begins with the magic, the set code, a name length character (32 plus the
// length) and the set name with its spaces written as '$'. The body follows.
inline constexpr std::string_view kMagic = "ZQWK";
inline constexpr std::size_t kSetCodeAt = kMagic.size();
inline constexpr std::size_t kNameLengthAt = kSetCodeAt + kSetCodeLength;
inline constexpr std::size_t kFixedHeaderLength = kNameLengthAt + 1;
inline constexpr std::uint8_t kNameLengthBase = 32;
inline constexpr char kHeaderSpace = '$';

// Part numbers run 00 to 99.
inline constexpr int kMaxParts = 100;
inline constexpr std::string_view kFirstPartSuffix = "00.txt";

// A reader of part files skips every CR and LF a channel may have added, wherever it stands.
constexpr bool is_line_break(std::uint8_t b) {
    return b == '\r' || b == '\n';
}

// Two equal packed-text characters travel as one pair symbol: '0'-'n' map to 0xA1-0xDF and
// 'o'-'}' to 0x21-0x2F.
inline constexpr std::uint8_t kFirstPairable = '0';
inline constexpr std::uint8_t kLastHighPairable = 'n';  // the last one with a symbol above 0xA0
inline constexpr std::uint8_t kLastPairable = '}';
inline constexpr std::uint8_t kHighPairOffset = 0x71;  // '0'-'n' up to their symbols
inline constexpr std::uint8_t kLowPairOffset = 0x4E;   // 'o'-'}' down to theirs

// -1 for a character that has no pair symbol.
constexpr int pair_symbol(std::uint8_t c) {
    if (c >= kFirstPairable && c <= kLastHighPairable) return c + kHighPairOffset;
    if (c > kLastHighPairable && c <= kLastPairable) return c - kLowPairOffset;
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
    for (std::size_t b = 0; b < table.size(); ++b) {
        if (is_line_break(static_cast<std::uint8_t>(b))) table[b] = {BodyByte::skip, 0};
    }
    for (std::size_t c = kFirstPairable; c <= kLastPairable; ++c) {
        const auto character = static_cast<std::uint8_t>(c);
        table[c] = {BodyByte::plain, character};
        table[static_cast<std::size_t>(pair_symbol(character))] = {BodyByte::pair, character};
    }
    table[packed::kEndMark] = {BodyByte::end, packed::kEndMark};
    return table;
}

inline constexpr std::array<BodyMeaning, 256> kBodyTable = make_body_table();

// What one body byte does to an output buffer that holds `held` of its `capacity` bytes, as
// the simple rules read it. A pair's two characters always go into the same write.
enum class BodyStep {
    taken,        // skipped or put; go on
    taken_full,   // put, and now the buffer is full
    write_first,  // not taken: a pair's two characters don't fit
    end,          // not taken: the end mark
    bad,          // not taken: a byte a body may not hold
};

inline BodyStep expand_body_byte(std::uint8_t b, std::uint8_t* out, std::int32_t& held,
                                 std::int32_t capacity) {
    const BodyMeaning meaning = kBodyTable[b];
    switch (meaning.kind) {
        case BodyByte::skip:
            return BodyStep::taken;
        case BodyByte::plain:
            out[held++] = meaning.character;
            return held == capacity ? BodyStep::taken_full : BodyStep::taken;
        case BodyByte::pair:
            if (held > capacity - 3) return BodyStep::write_first;
            out[held++] = meaning.character;
            out[held++] = meaning.character;
            return BodyStep::taken;
        case BodyByte::end:
            return BodyStep::end;
        case BodyByte::bad:
            return BodyStep::bad;
    }
    return BodyStep::bad;
}

}  // namespace textparts::part_format
