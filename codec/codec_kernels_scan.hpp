#pragma once

// The codec kernels' loops, written once over a vector width. `V` supplies, for blocks of
// `V::pack_width` groups (three bytes each) and `V::unpack_width` groups (four characters
// each):
//   pack_block(in, out): packs a block into `out` and returns the groups before the first
//     that begins a run (pack_width when none does); it reads `V::pack_reach` groups;
//   unpack_block(in, out): unpacks a block into `out` and returns the groups before the first
//     with a character outside '0' to 'o' (unpack_width when none has); it writes within
//     `V::unpack_reach` groups;
//   pack_rest, unpack_rest: the narrower kernels that take what is left.
// A `V` with run_width also finds the end of a run `V::run_width` bytes at a time:
//   run_block(in, byte): the bytes before the first that differs from `byte` (run_width when
//     none does); run_rest takes what is left.
// Each ISA file instantiates these inside a function compiled for that ISA (TEXTPARTS_KERNEL).

#include <cstddef>
#include <cstdint>

#include "codec/codec_kernels.hpp"

namespace textparts::kernels {

template <typename V>
std::size_t pack_groups_with(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    std::size_t packed = 0;
    while (groups - packed >= V::pack_reach) {
        const std::size_t block = V::pack_block(in, out);
        packed += block;
        if (block < V::pack_width) return packed;
        in += 3 * V::pack_width;
        out += 4 * V::pack_width;
    }
    return packed + V::pack_rest(in, groups - packed, out);
}

template <typename V>
std::size_t unpack_groups_with(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    std::size_t unpacked = 0;
    while (groups - unpacked >= V::unpack_reach) {
        const std::size_t block = V::unpack_block(in, out);
        unpacked += block;
        if (block < V::unpack_width) return unpacked;
        in += 4 * V::unpack_width;
        out += 3 * V::unpack_width;
    }
    return unpacked + V::unpack_rest(in, groups - unpacked, out);
}

template <typename V>
const std::uint8_t* run_end_with(const std::uint8_t* in, const std::uint8_t* end,
                                 std::uint8_t byte) {
    while (static_cast<std::size_t>(end - in) >= V::run_width) {
        const std::size_t same = V::run_block(in, byte);
        in += same;
        if (same < V::run_width) return in;
    }
    return V::run_rest(in, end, byte);
}

}  // namespace textparts::kernels
