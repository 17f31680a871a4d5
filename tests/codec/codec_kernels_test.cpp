#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/codec_kernels.hpp"
#include "tests/support/code_paths.hpp"

namespace textparts {
namespace {

// The codec's bulk steps on their own, against what they promise: where they stop, what
// they write before that, and that they write nothing outside the space they are given.
// Stopping early or writing past that space leaves the cores' results as they are, so the
// cross-path tests can't see it.

constexpr std::uint8_t kGuard = 0xEE;
constexpr std::size_t kGuardBytes = 64;

// Groups of three random bytes, none of them a run (three equal bytes).
std::vector<std::uint8_t> random_groups(std::size_t groups, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(3 * groups);
    for (std::size_t g = 0; g < groups; ++g) {
        do {
            for (std::size_t i = 0; i < 3; ++i) {
                bytes[3 * g + i] = static_cast<std::uint8_t>(random());
            }
        } while (bytes[3 * g] == bytes[3 * g + 1] && bytes[3 * g + 1] == bytes[3 * g + 2]);
    }
    return bytes;
}

// The four characters of each group: its 24 bits in fields of six, highest first, plus '0'.
std::vector<std::uint8_t> packed(const std::vector<std::uint8_t>& bytes, std::size_t groups) {
    std::vector<std::uint8_t> chars;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t v = std::uint32_t{bytes[3 * g]} << 16 |
                                std::uint32_t{bytes[3 * g + 1]} << 8 | bytes[3 * g + 2];
        for (const int shift : {18, 12, 6, 0}) {
            chars.push_back(static_cast<std::uint8_t>('0' + ((v >> shift) & 63u)));
        }
    }
    return chars;
}

bool guard_intact(const std::vector<std::uint8_t>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] != kGuard) return false;
    }
    return true;
}

TEST(CodecKernels, PackStopsAtTheFirstRunAndStaysInItsSpace) {
    for (const CodePath path : test::fast_code_paths()) {
        const CodecKernels kernels = codec_kernels_for(path);
        for (std::size_t groups = 0; groups <= 40; ++groups) {
            // `run` is the group that begins a run; `groups` for none.
            for (std::size_t run = 0; run <= groups; ++run) {
                std::vector<std::uint8_t> in = random_groups(groups, 1000 * groups + run);
                if (run < groups) in[3 * run + 1] = in[3 * run + 2] = in[3 * run];
                // Two equal bytes begin no run.
                if (run > 0) {
                    std::uint8_t* before = &in[3 * (run - 1)];
                    before[1] = before[0];
                    before[2] = static_cast<std::uint8_t>(before[0] ^ 1u);
                }
                std::vector<std::uint8_t> out(4 * groups + kGuardBytes, kGuard);
                const std::size_t done = kernels.pack_groups(in.data(), groups, out.data());
                const std::vector<std::uint8_t> expected = packed(in, run);
                ASSERT_EQ(done, run) << code_path_name(path) << ", " << groups << " groups";
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()))
                    << code_path_name(path) << ", " << groups << " groups, run at " << run;
                ASSERT_TRUE(guard_intact(out, 4 * groups))
                    << code_path_name(path) << ", " << groups << " groups, run at " << run;
            }
        }
    }
}

TEST(CodecKernels, UnpackStopsAtTheFirstOtherCharacterAndStaysInItsSpace) {
    for (const CodePath path : test::fast_code_paths()) {
        const CodecKernels kernels = codec_kernels_for(path);
        for (std::size_t groups = 0; groups <= 40; ++groups) {
            const std::vector<std::uint8_t> bytes = random_groups(groups, groups);
            // `at` is the character outside '0' to 'o'; 4 * `groups` for none.
            for (std::size_t at = 0; at <= 4 * groups; ++at) {
                std::vector<std::uint8_t> in = packed(bytes, groups);
                if (at < in.size()) in[at] = at % 2 == 0 ? 'p' : '/';
                std::vector<std::uint8_t> out(3 * groups + kGuardBytes, kGuard);
                const std::size_t done = kernels.unpack_groups(in.data(), groups, out.data());
                ASSERT_EQ(done, at / 4) << code_path_name(path) << ", " << groups << " groups";
                ASSERT_TRUE(std::equal(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(3 * done),
                                       out.begin()))
                    << code_path_name(path) << ", " << groups << " groups, stop at " << at;
                ASSERT_TRUE(guard_intact(out, 3 * groups))
                    << code_path_name(path) << ", " << groups << " groups, stop at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace textparts
