#pragma once

#include <cstddef>
#include <cstdint>

#include "common/code_path.hpp"
#include "common/code_path_targets.hpp"

namespace textparts {

// Bulk steps of the encoder and decoder for stretches where the rules leave nothing to
// decide. Each one stops where a decision is due and leaves it to the exact step-by-step
// code.
struct CodecKernels {
    // Packs up to `groups` groups of three bytes into four characters each, stopping before
    // the first group whose three bytes are equal (that one begins a run). Returns the
    // groups packed. May write past the last group it packs, within the 4 * `groups` bytes
    // at `out`.
    std::size_t (*pack_groups)(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
    // Unpacks up to `groups` groups of four data characters ('0' to 'o') into three bytes
    // each, stopping before the first group with any other character. Returns the groups
    // unpacked. May write past the last group it unpacks, within the 3 * `groups` bytes at
    // `out`.
    std::size_t (*unpack_groups)(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
    // The first byte in [in, end) that differs from `byte`, or `end`.
    const std::uint8_t* (*run_end)(const std::uint8_t* in, const std::uint8_t* end,
                                   std::uint8_t byte);
};

// The simple path has none: every byte goes through the exact rules.
CodecKernels codec_kernels_for(CodePath path);

namespace kernels {
// Plain C++, where the vector kernels leave off.
std::size_t pack_groups_portable(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
std::size_t unpack_groups_portable(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
const std::uint8_t* run_end_portable(const std::uint8_t* in, const std::uint8_t* end,
                                     std::uint8_t byte);
#if defined(TEXTPARTS_X86_PATHS)
std::size_t pack_groups_sse2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
std::size_t unpack_groups_sse2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
std::size_t pack_groups_avx2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
std::size_t unpack_groups_avx2(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
const std::uint8_t* run_end_avx2(const std::uint8_t* in, const std::uint8_t* end,
                                 std::uint8_t byte);
std::size_t pack_groups_avx512(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
std::size_t unpack_groups_avx512(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);
const std::uint8_t* run_end_avx512(const std::uint8_t* in, const std::uint8_t* end,
                                   std::uint8_t byte);
#endif
}  // namespace kernels

}  // namespace textparts
