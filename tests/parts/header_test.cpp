/*
 * Checks the header in both directions: make_header against literal bytes, and HeaderReader on
 * bytes that are whole, broken by line ends, cut short or wrong. The layout is a four-character
 * magic, four set code bytes, one character for the name's length and then the name. Each reading
 * goes through one helper that hands over the input in a single call. Since a cut header need not
 * end in Step::failed, the failure is compared even where the reader merely wants more.
 */
#include <gtest/gtest.h>

#include <string>

#include "parts/header.hpp"

namespace textparts {
namespace {

using Step = HeaderReader::Step;

struct ReadResult {
    Step step;
    Status failure;
    std::string name;
    std::size_t taken;
};

ReadResult read_header(std::string_view bytes) {
    HeaderReader reader;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* next = begin;
    const Step step = reader.read(next, begin + bytes.size());
    return {step, reader.failure(), std::string(reader.name().view()),
            static_cast<std::size_t>(next - begin)};
}

// The length is written as the space character plus the count: 11 characters give 32 + 11 = 43, a
// plus sign, and an empty name gives a space. A space inside the name is written as a dollar sign.
TEST(Header, CarriesMagicSetCodeLengthAndName) {
    const HeaderBytes header = make_header("k1k2", NameText("my file_txt"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.bytes.data()), header.length),
              "ZQWKk1k2+my$file_txt");
    const HeaderBytes empty = make_header("\xA1\xD8!~", NameText(""));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.bytes.data()), empty.length),
              "ZQWK\xA1\xD8!~ ");
}

TEST(Header, ReadsBackWithLineBreaksAnywhere) {
    const std::string header = "ZQWKk1k2+my$file_txt";
    for (std::size_t at = 0; at <= header.size(); ++at) {
        for (const char* brk : {"\r", "\n", "\r\n", "\n\n\r"}) {
            const std::string bytes = header.substr(0, at) + brk + header.substr(at) + "BODY";
            const ReadResult result = read_header(bytes);
            ASSERT_EQ(result.step, Step::complete) << at;
            EXPECT_EQ(result.name, "my file_txt");
            // Breaks behind the name are the body's, which skips them as well.
            std::string rest = bytes.substr(result.taken);
            std::erase_if(rest, [](char c) { return c == '\r' || c == '\n'; });
            EXPECT_EQ(rest, "BODY");
        }
    }
}

TEST(Header, SetCodeBytesMustBeDigitAlphabet) {
    // The first and last bytes of the two accepted ranges; the refused ones below are their
    // neighbours just outside, and NUL.
    for (const char c : {'\x21', '\x7E', '\xA1', '\xD8'}) {
        EXPECT_EQ(read_header(std::string("ZQWKab") + c + "d!x").step, Step::complete);
    }
    for (const char c : {'\x20', '\x7F', '\xA0', '\xD9', '\0'}) {
        const ReadResult result = read_header(std::string("ZQWKab") + c + "d!x");
        EXPECT_EQ(result.step, Step::failed);
        EXPECT_EQ(result.failure, status::bad_settings);
    }
}

// A cut inside the magic or before the length is damage; one inside the set code is bad_settings.
// H would announce 72 - 32 = 40 characters, one too many, and 0x1F lies just below the character
// for zero.
TEST(Header, DamageIsStatusFourAndACutSetCodeStatusOne) {
    const std::pair<std::string, Status> cases[] = {
        {"ZQWX", status::damaged},
        {"zqwkABCD ", status::damaged},
        {"", status::damaged},
        {"ZQW", status::damaged},
        {"ZQWKAB", status::bad_settings},
        {"ZQWKABCD", status::damaged},
        {"ZQWKABCD#ab", status::damaged},  // three name characters announced, two there
        {"ZQWKABCD\x1F", status::damaged},
        {"ZQWKABCDH", status::damaged}};
    for (const auto& [bytes, failure] : cases) {
        const ReadResult result = read_header(bytes);
        EXPECT_NE(result.step, Step::complete) << bytes;
        EXPECT_EQ(result.failure, failure) << bytes;
    }
}

TEST(Header, NameLengthsFromZeroToThirtyNine) {
    EXPECT_EQ(read_header("ZQWKABCD ").name, "");
    EXPECT_EQ(read_header("ZQWKABCD ").step, Step::complete);
    const ReadResult longest = read_header("ZQWKABCDG" + std::string(39, 'n'));
    EXPECT_EQ(longest.step, Step::complete);
    EXPECT_EQ(longest.name, std::string(39, 'n'));
}

// The name becomes a file name: nothing in it may lead out of the output directory.
TEST(Header, NamesWithPathCharactersAreRefused) {
    // Five characters each, to match the percent sign's 37 - 32 = 5; the NUL needs the explicit
    // length to stay in the string.
    const std::string names[] = {"..\\ev", "../ev", "C:evi", "/etc/", std::string("a\0bcd", 5)};
    for (const std::string& name : names) {
        const ReadResult result = read_header("ZQWKABCD%" + name);
        EXPECT_EQ(result.step, Step::failed) << name;
        EXPECT_EQ(result.failure, status::damaged);
    }
    EXPECT_EQ(read_header("ZQWKABCD%...").name, "...");
}

}  // namespace
}  // namespace textparts
