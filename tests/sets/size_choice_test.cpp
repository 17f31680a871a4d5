// How a size's text reads, as tparts' --size and the page take it: levels, characters with
// forgiving units, and the gap between the last level and the smallest size.

#include "sets/size_choice.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace textparts {
namespace {

struct SizeText {
    const char* text;
    SizeFault fault;
    std::int64_t part_size;  // when there is no fault
};

const SizeText kSizeTexts[] = {
    {"0", SizeFault::none, 30000},
    {"7", SizeFault::none, 5000000},
    {"8", SizeFault::too_small, 0},
    {"48", SizeFault::too_small, 0},
    {"49", SizeFault::none, 49},
    {"0.04k", SizeFault::too_small, 0},
    {"20k", SizeFault::none, 20000},
    {"20K", SizeFault::none, 20000},
    {"1.4M", SizeFault::none, 1400000},
    {"1.4m", SizeFault::none, 1400000},
    {"2G", SizeFault::none, 2000000000},
    {"1.5g", SizeFault::none, 1500000000},
    {"3G", SizeFault::too_large, 0},
    {"64KiB", SizeFault::none, 65536},
    {"1.5KiB", SizeFault::none, 1536},
    {"1.1KiB", SizeFault::not_whole, 0},
    {"2MiB", SizeFault::none, 2097152},
    {"1GiB", SizeFault::none, 1073741824},
    {"2GiB", SizeFault::too_large, 0},
    // Nine decimals of a billion are still exact; more are refused, not overflowed.
    {"1.000000001G", SizeFault::none, 1000000001},
    {"1.0000000001G", SizeFault::too_many_decimals, 0},
    {"1.99999999999GiB", SizeFault::too_many_decimals, 0},
    {"1.2345k", SizeFault::not_whole, 0},
    {"1.23456k", SizeFault::too_many_decimals, 0},
    {"2kib", SizeFault::not_a_size, 0},
    {"2KB", SizeFault::not_a_size, 0},
    {"KiB", SizeFault::not_a_size, 0},
    {"", SizeFault::not_a_size, 0},
};

TEST(SizeChoice, ReadsLevelsCharactersAndUnits) {
    for (const SizeText& c : kSizeTexts) {
        SizeChoice choice{false, -1};
        EXPECT_EQ(parse_size(c.text, choice), c.fault) << c.text;
        EXPECT_FALSE(choice.automatic) << c.text;
        EXPECT_EQ(choice.part_size, c.fault == SizeFault::none ? c.part_size : -1) << c.text;
    }
    SizeChoice choice{false, 1};
    EXPECT_EQ(parse_size("auto", choice), SizeFault::none);
    EXPECT_TRUE(choice.automatic);
}

}  // namespace
}  // namespace textparts
