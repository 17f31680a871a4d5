// The codec's bulk steps in plain C++: whole words at a time, no per-byte decisions beyond
// the ones that end a stretch.

#include <bit>
#include <cstring>

#include "codec/codec_kernels.hpp"

namespace textparts::kernels {

// run_end_portable needs this: it takes the lowest set bit of a word as the first differing byte
// in memory, which holds only when the first byte loaded is the lowest.
static_assert(std::endian::native == std::endian::little, "words are read little-endian");

namespace {

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The subtraction wraps in eight bits, so one compare rejects both sides: '/' gives 255, 'o' gives
// 63 and passes, 'p' gives 64.
bool is_data_character(std::uint8_t c) {
    return static_cast<std::uint8_t>(c - '0') < 64;
}

}  // namespace

std::size_t pack_groups_portable(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    std::size_t packed = 0;
    for (; packed < groups; ++packed, in += 3, out += 4) {
        const std::uint8_t b1 = in[0];
        const std::uint8_t b2 = in[1];
        const std::uint8_t b3 = in[2];
        // Three equal bytes begin a run, so the group is left unwritten and uncounted for the
        // caller to encode.
        if (b1 == b2 && b2 == b3) break;
        const std::uint32_t v = (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
        // Each field is at most 63, and 63 + 0x30 is 0x6F, so the one addition never carries into
        // the next character. Bytes 1, 2, 3 give the fields 0, 16, 8, 3 and the characters 0@83.
        const std::uint32_t chars =
            ((v >> 18) | (((v >> 12) & 63) << 8) | (((v >> 6) & 63) << 16) | ((v & 63) << 24)) +
            0x30303030u;
        // Little-endian byte order puts the first character first.
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(chars), static_cast<std::uint8_t>(chars >> 8),
            static_cast<std::uint8_t>(chars >> 16), static_cast<std::uint8_t>(chars >> 24)};
        std::memcpy(out, bytes, 4);
    }
    return packed;
}

std::size_t unpack_groups_portable(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    std::size_t unpacked = 0;
    for (; unpacked < groups; ++unpacked, in += 4, out += 3) {
        if (!(is_data_character(in[0]) && is_data_character(in[1]) && is_data_character(in[2]) &&
              is_data_character(in[3]))) {
            break;
        }
        // The check above keeps each value within 0 to 63, so the fields can't overlap: 0@83 gives
        // 0x010203 and the bytes 1, 2, 3.
        const std::uint32_t v = (std::uint32_t{in[0] - 0x30u} << 18) |
                                (std::uint32_t{in[1] - 0x30u} << 12) |
                                (std::uint32_t{in[2] - 0x30u} << 6) | (in[3] - 0x30u);
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
    }
    return unpacked;
}

const std::uint8_t* run_end_portable(const std::uint8_t* in, const std::uint8_t* end,
                                     std::uint8_t byte) {
    // The product repeats the byte in all eight places, 0x41 becoming 0x4141414141414141, so equal
    // bytes cancel to zero in the xor.
    const std::uint64_t repeated = 0x0101010101010101ull * byte;
    while (end - in >= 8) {
        const std::uint64_t differs = load64(in) ^ repeated;
        if (differs != 0) {
            // Little-endian: the lowest set bit belongs to the first differing byte.
            return in + __builtin_ctzll(differs) / 8;
        }
        in += 8;
    }
    while (in < end && *in == byte) ++in;
    return in;
}

}  // namespace textparts::kernels
