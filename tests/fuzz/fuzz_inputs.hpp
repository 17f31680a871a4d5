#pragma once

// How each fuzz target reads its input, and how the seed generator writes one. The settings
// target and the targets of tparts' arguments take their input whole and need no layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/byte_reader.hpp"

namespace textparts::fuzz {

// Joiner: a layout byte (the first part's path, and whether a following part exists), the
// first part's length, the first part, and the rest of the input as the following part.
struct JoinerInput {
    static constexpr std::uint8_t kNoFollowingPart = 0x80;

    std::uint8_t path_choice = 0;
    bool has_following = true;
    std::string_view first;
    std::string_view following;
};

inline JoinerInput read_joiner_input(ByteReader& reader) {
    JoinerInput input;
    const std::uint8_t layout = reader.u8();
    input.path_choice = layout & 0x7F;
    input.has_following = (layout & JoinerInput::kNoFollowingPart) == 0;
    input.first = reader.bytes(reader.u16());
    input.following = reader.rest();
    return input;
}

inline std::string write_joiner_input(const JoinerInput& input) {
    std::string bytes;
    bytes += static_cast<char>(input.path_choice |
                               (input.has_following ? 0 : JoinerInput::kNoFollowingPart));
    bytes += static_cast<char>(input.first.size() & 0xFF);
    bytes += static_cast<char>(input.first.size() >> 8);
    bytes += input.first;
    bytes += input.following;
    return bytes;
}

// Decoder: how many piece sizes follow (up to 7), each a byte for 1 to 256 characters, used
// in turn; then the text. No piece sizes means one character at a time.
struct DecoderInput {
    static constexpr std::size_t kMaxPieceSizes = 7;

    std::array<std::uint8_t, kMaxPieceSizes> piece_codes{};
    std::size_t piece_count = 0;
    std::string_view text;

    [[nodiscard]] std::size_t piece_size(std::size_t index) const {
        return piece_count == 0 ? 1 : std::size_t{1} + piece_codes[index % piece_count];
    }
};

inline DecoderInput read_decoder_input(ByteReader& reader) {
    DecoderInput input;
    input.piece_count = reader.u8() % (DecoderInput::kMaxPieceSizes + 1);
    for (std::size_t i = 0; i < input.piece_count; ++i) input.piece_codes[i] = reader.u8();
    input.text = reader.rest();
    return input;
}

inline std::string write_decoder_input(const DecoderInput& input) {
    std::string bytes(1, static_cast<char>(input.piece_count));
    for (std::size_t i = 0; i < input.piece_count; ++i) {
        bytes += static_cast<char>(input.piece_codes[i]);
    }
    return bytes + std::string(input.text);
}

// Round trip: the parameters, one or two bytes each, then the bytes to carry. What each code
// means is the target's business (round_trip_fuzzer.cpp).
struct RoundTripInput {
    std::uint16_t part_size_code = 0;
    std::uint16_t part_limit_code = 0;
    std::uint8_t name_length_code = 0;
    std::uint8_t encode_piece_code = 0;
    std::uint8_t squeeze_piece_code = 0;
    std::uint8_t expand_piece_code = 0;
    std::uint8_t decode_piece_code = 0;
    std::uint8_t break_stride = 0;
    std::uint8_t break_kind = 0;
    std::uint8_t repeat_code = 0;
    std::string_view payload;
};

inline RoundTripInput read_round_trip_input(ByteReader& reader) {
    RoundTripInput input;
    input.part_size_code = reader.u16();
    input.part_limit_code = reader.u16();
    input.name_length_code = reader.u8();
    input.encode_piece_code = reader.u8();
    input.squeeze_piece_code = reader.u8();
    input.expand_piece_code = reader.u8();
    input.decode_piece_code = reader.u8();
    input.break_stride = reader.u8();
    input.break_kind = reader.u8();
    input.repeat_code = reader.u8();
    input.payload = reader.rest();
    return input;
}

inline std::string write_round_trip_input(const RoundTripInput& input) {
    std::string bytes;
    const auto put16 = [&bytes](std::uint16_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    };
    put16(input.part_size_code);
    put16(input.part_limit_code);
    for (const std::uint8_t code :
         {input.name_length_code, input.encode_piece_code, input.squeeze_piece_code,
          input.expand_piece_code, input.decode_piece_code, input.break_stride, input.break_kind,
          input.repeat_code}) {
        bytes += static_cast<char>(code);
    }
    return bytes + std::string(input.payload);
}

// The page's join: a layout byte, the number of a part the page does not hold (100 or more:
// none), the most bytes a read of the page gives (0: as many as asked), then the parts,
// each its length and its bytes.
struct PageJoinInput {
    static constexpr std::size_t kMostParts = 101;
    // The layout: bits 0-2 choose the set's file name (page_join_fuzzer.cpp), the others
    // what else the page holds and how the names are listed.
    static constexpr std::uint8_t kNameBits = 0x07;
    static constexpr std::uint8_t kPasted = 0x08;         // the parts as one text, no names
    static constexpr std::uint8_t kSecondSet = 0x10;      // other00.txt too, holding part 00
    static constexpr std::uint8_t kUnrelatedFile = 0x20;  // notes.txt too
    static constexpr std::uint8_t kReversed = 0x40;       // the names listed last first
    static constexpr std::uint8_t kBlankLines = 0x80;     // blank lines between the names

    std::uint8_t layout = 0;
    std::uint8_t left_out = 0xFF;
    std::uint16_t slice = 0;
    std::vector<std::string_view> parts;
};

inline PageJoinInput read_page_join_input(ByteReader& reader) {
    PageJoinInput input;
    input.layout = reader.u8();
    input.left_out = reader.u8();
    input.slice = reader.u16();
    while (!reader.empty() && input.parts.size() < PageJoinInput::kMostParts) {
        input.parts.push_back(reader.bytes(reader.u16()));
    }
    return input;
}

inline std::string write_page_join_input(const PageJoinInput& input) {
    std::string bytes;
    const auto put16 = [&bytes](std::size_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>((value >> 8) & 0xFF);
    };
    bytes += static_cast<char>(input.layout);
    bytes += static_cast<char>(input.left_out);
    put16(input.slice);
    for (const std::string_view part : input.parts) {
        put16(part.size());
        bytes += part;
    }
    return bytes;
}

}  // namespace textparts::fuzz
