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

// Groups of `InSize` bytes into groups of `OutSize`, `width` groups a block while `reach` are
// left, then `rest` for what remains.
template <std::size_t InSize, std::size_t OutSize, std::size_t width, std::size_t reach, auto block,
          auto rest>
std::size_t convert_groups(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    std::size_t done = 0;
    while (groups - done >= reach) {
        const std::size_t converted = block(in, out);
        done += converted;
        if (converted < width) return done;
        in += InSize * width;
        out += OutSize * width;
    }
    return done + rest(in, groups - done, out);
}

template <typename V>
std::size_t pack_groups_with(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return convert_groups<3, 4, V::pack_width, V::pack_reach, &V::pack_block, V::pack_rest>(
        in, groups, out);
}

template <typename V>
std::size_t unpack_groups_with(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
    return convert_groups<4, 3, V::unpack_width, V::unpack_reach, &V::unpack_block, V::unpack_rest>(
        in, groups, out);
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
