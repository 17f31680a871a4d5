#include "sets/set_code_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace textparts {
namespace {

// Characters as code points, and what the check finds in them.
struct SetCodeCase {
    std::u32string characters;
    SetCodeFault fault;
    std::size_t at = 0;  // for no_byte and not_allowed
};

const SetCodeCase kSetCodeCases[] = {
    {U"ABCD", SetCodeFault::none},
    {U"0000", SetCodeFault::none},
    {U"!~\u00A1\u00D8", SetCodeFault::none},  // each end of both ranges
    {U"", SetCodeFault::wrong_count},
    {U"ABC", SetCodeFault::wrong_count},
    {U"ABCDE", SetCodeFault::wrong_count},
    {U"\u20AC\u20AC\u20AC", SetCodeFault::wrong_count},  // the count comes before the characters
    {U"AB D", SetCodeFault::not_allowed, 2},
    {U" ABC", SetCodeFault::not_allowed, 0},
    {U"ABC\x7F", SetCodeFault::not_allowed, 3},
    {U"AB\u00A0C", SetCodeFault::not_allowed, 2},  // a no-break space
    {U"AB\u00D9C", SetCodeFault::not_allowed, 2},  // the first byte above the alphabet
    {U"A\u00FFBC", SetCodeFault::not_allowed, 1},
    {U"\u20AC\u20AC\u20AC\u20AC", SetCodeFault::no_byte, 0},
    {U"AB\u0100C", SetCodeFault::no_byte, 2},      // the first character that stands for no byte
    {U"ABC\uFF71", SetCodeFault::no_byte, 3},      // half-width katakana are characters here
    {U"A \u20ACB", SetCodeFault::not_allowed, 1},  // the first refused character counts
    {U"A\u20AC B", SetCodeFault::no_byte, 1},
    {U"ABC\U0001F600", SetCodeFault::no_byte, 3},
};

TEST(SetCodeCheck, FindsTheFaultAndWhereItIs) {
    for (const SetCodeCase& c : kSetCodeCases) {
        const SetCodeCheck check = check_set_code(c.characters);
        SCOPED_TRACE(testing::Message() << "case of " << c.characters.size() << " characters, "
                                        << "expected fault " << static_cast<int>(c.fault));
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.count, c.characters.size());
        if (c.fault == SetCodeFault::no_byte || c.fault == SetCodeFault::not_allowed) {
            EXPECT_EQ(check.at, c.at);
        }
    }
}

// Every one of the 256 bytes alone in a code of four: the digit alphabet and nothing else.
TEST(SetCodeCheck, AllowsExactlyTheDigitAlphabet) {
    for (char32_t byte = 0; byte < 0x100; ++byte) {
        const std::u32string code = {U'A', byte, U'B', U'C'};
        const bool allowed = (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xD8);
        EXPECT_EQ(check_set_code(code).fault,
                  allowed ? SetCodeFault::none : SetCodeFault::not_allowed)
            << "byte " << static_cast<unsigned>(byte);
    }
}

}  // namespace
}  // namespace textparts
