// How split reads --size: a point needs decimals behind it, so that "7." is neither level 7
// nor 7 characters, while a number with its decimals reads as before.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

#include "cli/commands/split_options.hpp"

namespace textparts::cli {
namespace {

struct SizeCase {
    const char* text;
    std::int64_t part_size;  // 0: refused as no level, number or auto
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase; failures then show the quoted text instead of the struct's raw bytes.
void PrintTo(const SizeCase& size, std::ostream* out) {
    *out << '\'' << size.text << '\'';
}

class SizeArgument : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeArgument, ReadsAsItsGrammarSays) {
    // No case expects -1, so a refused size that still wrote to part_size would show below.
    SizeChoice choice{false, -1};
    const auto refused = parse_size(GetParam().text, choice);
    if (GetParam().part_size == 0) {
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, "size '" + std::string(GetParam().text) +
                                "' is not a level 0-7, a number of characters (20k, 1.4M) or auto");
        EXPECT_EQ(choice.part_size, -1);
        return;
    }
    // Stops here on a refusal and prints its message, since the values below mean nothing then.
    ASSERT_FALSE(refused.has_value()) << *refused;
    EXPECT_FALSE(choice.automatic);
    EXPECT_EQ(choice.part_size, GetParam().part_size);
}

// A bare "7" is a level and gives 5000000, while "49" is taken as 49 characters; "1.5k" gives
// 1500. The same digits with a bare point must be refused.
INSTANTIATE_TEST_SUITE_P(PointWithoutDecimals, SizeArgument,
                         ::testing::Values(SizeCase{"7.", 0}, SizeCase{"49.", 0},
                                           SizeCase{"1.k", 0}, SizeCase{"2.M", 0}, SizeCase{".", 0},
                                           SizeCase{"7", 5000000}, SizeCase{"49", 49},
                                           SizeCase{"100.0", 100}, SizeCase{"1.5k", 1500},
                                           SizeCase{"1.4M", 1400000}),
                         [](const ::testing::TestParamInfo<SizeCase>& size) {
                             std::string name = "size_";
                             for (const char c : std::string(size.param.text)) {
                                 // Test names may hold only letters, digits and underscores, and
                                 // must differ: "7." becomes size_7_ and "7" becomes size_7. The
                                 // cast is needed because isalnum is undefined for negative char
                                 // values.
                                 name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace textparts::cli
