#include "sets/fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/packed_text.hpp"
#include "sets/size_levels.hpp"
#include "settings/size_level.hpp"

namespace textparts {
namespace {

TEST(SizeLevels, EightLevelsFromThirtyThousandToFiveMillion) {
    const std::int32_t expected[] = {30000,   50000,   100000,  500000,
                                     1000000, 1400000, 3000000, 5000000};
    ASSERT_EQ(kSizeLevels, 8);
    for (int level = 0; level < kSizeLevels; ++level) {
        EXPECT_TRUE(is_size_level(level));
        EXPECT_EQ(level_part_size(level), expected[level]) << level;
        // file.ini's size level line maps each level to the same size.
        EXPECT_EQ(part_size_for_level(level), expected[level]) << level;
    }
    EXPECT_FALSE(is_size_level(-1));
    EXPECT_FALSE(is_size_level(8));
    // One more than the longest header: the magic, the code, the length and 39 name bytes.
    EXPECT_EQ(kSmallestPartSize, 49);
    EXPECT_EQ(kLargestPartSize, INT32_MAX);
}

struct FitCase {
    const char* what;
    std::int64_t counted;
    std::int64_t limit;
    SizeChoice choice;
    Fit expected;
};

constexpr SizeChoice kAutomatic{};
constexpr SizeChoice given(std::int64_t part_size) {
    return SizeChoice{false, part_size};
}

// 512 MiB of random bytes, four characters for three bytes less one for each pair of equal
// characters the squeezer takes, count about 704.8 million: a count that makes 7,048,200 the
// smallest size for 100 parts, as reported for one such file.
constexpr std::int64_t kRandom512MiB = 704'819'950;

const FitCase kFitCases[] = {
    {"an empty file", 0, 100, kAutomatic, {30000, 1, 49, 1, 0}},
    {"a count that fills 100 parts of level 0 exactly",
     2'999'999,
     100,
     kAutomatic,
     {30000, 100, 30000, 100, 0}},
    {"one character more takes level 1", 3'000'000, 100, kAutomatic, {50000, 61, 30001, 100, 1}},
    {"the smallest size is in characters, not the next level",
     5'411'550,
     100,
     kAutomatic,
     {100000, 55, 54116, 100, 2}},
    {"a size given that fits", 5'411'550, 100, given(54116), {54116, 100, 54116, 100, 2}},
    {"a size given one short", 5'411'550, 100, given(54115), {0, 101, 54116, 100, 2}},
    {"512 MiB at level 7", kRandom512MiB, 100, given(5'000'000), {0, 141, 7'048'200, 100, -1}},
    {"512 MiB on Automatic: no level fits, and none beyond level 7 is tried",
     kRandom512MiB,
     100,
     kAutomatic,
     {0, 141, 7'048'200, 100, -1}},
    {"512 MiB with a limit of 10", kRandom512MiB, 10, kAutomatic, {0, 141, 70'481'996, 10, -1}},
    {"a limit of one part", 29'999, 1, kAutomatic, {30000, 1, 30000, 1, 0}},
    {"a limit of one part, one character more", 30'000, 1, kAutomatic, {50000, 1, 30001, 1, 1}},
    {"the smallest size is never below the smallest part",
     1000,
     100,
     given(49),
     {49, 21, 49, 21, 0}},
    {"nothing fits: not even the largest part size",
     300'000'000'000,
     100,
     kAutomatic,
     {0, 60001, 0, 0, -1}},
    {"the largest part size holds it just",
     214'748'364'699,
     100,
     given(kLargestPartSize),
     {kLargestPartSize, 100, kLargestPartSize, 100, -1}},
    {"one hundred characters more and no part size does",
     214'748'364'799,
     100,
     given(kLargestPartSize),
     {0, 101, 0, 0, -1}},
};

TEST(Fit, GivesTheSizeThePartsAndTheSmallestThatFits) {
    for (const FitCase& c : kFitCases) {
        const Fit got = fit(c.counted, c.limit, c.choice);
        EXPECT_EQ(got.part_size, c.expected.part_size) << c.what;
        EXPECT_EQ(got.parts, c.expected.parts) << c.what;
        EXPECT_EQ(got.smallest_size, c.expected.smallest_size) << c.what;
        EXPECT_EQ(got.smallest_size_parts, c.expected.smallest_size_parts) << c.what;
        EXPECT_EQ(got.smallest_level, c.expected.smallest_level) << c.what;
        // What is offered fits, and one character less does not.
        if (got.smallest_size > kSmallestPartSize) {
            EXPECT_LE(parts_for(c.counted, got.smallest_size), c.limit) << c.what;
            EXPECT_GT(parts_for(c.counted, got.smallest_size - 1), c.limit) << c.what;
        }
    }
}

// What tparts' automatic size takes: a level while one fits, past level 7 the smallest size
// in characters, and nothing only when no part size holds the set.
TEST(Fit, AutomaticSizeGoesPastTheLevelsToTheSmallestSize) {
    struct Case {
        const char* what;
        std::int64_t counted;
        std::int64_t limit;
        std::int64_t size;
    };
    const Case cases[] = {
        {"an empty file", 0, 100, 30000},
        {"one character past level 0", 3'000'000, 100, 50000},
        {"the last level just holds it", 499'999'999, 100, 5'000'000},
        {"one character past the last level", 500'000'000, 100, 5'000'001},
        {"512 MiB of random bytes", kRandom512MiB, 100, 7'048'200},
        {"512 MiB in at most 10 parts", kRandom512MiB, 10, 70'481'996},
        {"not even the largest part size", 300'000'000'000, 100, 0},
    };
    for (const Case& c : cases) {
        const std::int64_t size = automatic_size(fit(c.counted, c.limit, kAutomatic));
        EXPECT_EQ(size, c.size) << c.what;
        if (size > 0) {
            EXPECT_LE(parts_for(c.counted, size), c.limit) << c.what;
        }
    }
}

// The bound on a file's count from its size alone, against packed text's own bound: the
// header, then at most that text without its end mark.
TEST(Fit, LongestCountIsTheHeaderAndTheLongestTextWithoutItsEndMark) {
    for (const std::int64_t bytes : {0, 1, 2, 3, 4, 5, 6, 1000, 536'870'912}) {
        EXPECT_EQ(longest_count_for(48, bytes), 48 + packed::longest_text_for(bytes) - 1) << bytes;
    }
    EXPECT_EQ(longest_count_for(10, 3), 10 + 4);  // one group, then the end mark
    EXPECT_EQ(longest_count_for(10, 0), 10);      // the end mark alone
}

}  // namespace
}  // namespace textparts
