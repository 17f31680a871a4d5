/*
 * Checks that the count CountedInput arrives at is exactly the part size at which the real split
 * goes from two parts to one. Each input is fed to the counter piece by piece, and separately
 * encoded whole and cut by the test cores, whose number of parts is the reference. The same inputs
 * run in both threading modes and with two piece sizes, so neither may change the result. A last
 * test drops a counter that was fed but never finished.
 */
#include "cli/threads/counted_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"

namespace textparts::cli {
namespace {

constexpr std::int64_t kHeaderLength = 21;

std::string made(std::size_t length, void (*fill)(std::uint8_t*, std::size_t, std::uint64_t),
                 std::uint64_t seed) {
    // The length is passed apart from the bytes because the fillers write raw memory: the string
    // must have its full size before they run.
    std::string bytes(length, '\0');
    fill(reinterpret_cast<std::uint8_t*>(bytes.data()), length, seed);
    return bytes;
}

// Read as split reads: into space(), in pieces up to a chunk.
std::int64_t counted(const std::string& input, bool one_thread, std::size_t piece) {
    CountedInput count(kHeaderLength, one_thread);
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::string next = input.substr(at, piece);
        Chunk* space = count.space();
        EXPECT_NE(space, nullptr);
        // EXPECT_NE lets the function go on, and ASSERT_NE cannot be used where a value is
        // returned, so this return keeps the copy off a null pointer.
        if (space == nullptr) return -1;
        std::copy(next.begin(), next.end(), space->begin());
        // Only the bytes copied are handed over: 1,000,078 bytes in pieces of 65,537 end with a
        // piece of 17,023.
        EXPECT_TRUE(count.feed(Bytes(space->data(), next.size())));
    }
    return count.finish().counted();
}

// On its thread and on the caller's, the count is the real split's: one part at one more
// than the count, two at the count itself.
TEST(CountedInput, CountsWhatTheSplitCountsOnEitherThread) {
    const std::string inputs[] = {
        "",
        std::string(1'000'077, 'U') + "\1",
        made(1'000'001, testdata::fill_random, 7),
        made(600'000, testdata::fill_flat_areas, 8),
    };
    for (const std::string& input : inputs) {
        const std::string text = test::encode(input).bytes;
        for (const bool one_thread : {false, true}) {
            for (const std::size_t piece : {std::size_t{kChunkSize}, std::size_t{65'537}}) {
                SCOPED_TRACE(std::to_string(input.size()) + " bytes in pieces of " +
                             std::to_string(piece) + (one_thread ? ", one thread" : ", a thread"));
                const std::int64_t count = counted(input, one_thread, piece);
                const auto parts_at = [&](std::int64_t size) {
                    // INT32_MAX as the part limit keeps the limit from deciding the outcome; the
                    // size alone does.
                    return test::squeeze(text, static_cast<std::int32_t>(size), INT32_MAX,
                                         kHeaderLength)
                        .parts.size();
                };
                EXPECT_EQ(parts_at(count + 1), 1u);
                // A count no larger than the header leaves no text to move into a second part, so
                // only the upper side is checked.
                if (count > kHeaderLength) {
                    EXPECT_EQ(parts_at(count), 2u);
                }
            }
        }
    }
}

TEST(CountedInput, DroppedUnfinishedEndsItsThread) {
    const std::string random = made(3'000'000, testdata::fill_random, 9);
    CountedInput count(kHeaderLength);
    Chunk* space = count.space();
    ASSERT_NE(space, nullptr);
    std::copy(random.begin(), random.begin() + kChunkSize, space->begin());
    ASSERT_TRUE(count.feed(Bytes(space->data(), kChunkSize)));
    // Destroyed without finish(), as after an interruption: the test ends, not hangs.
}

}  // namespace
}  // namespace textparts::cli
