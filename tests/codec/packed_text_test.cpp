#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/packed_text.hpp"

#include "tests/support/cores.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

using test::from_hex;
using test::hex;

struct Example {
    std::string bytes;
    std::string text;
};

std::string repeat(int count, const char* byte_hex) {
    std::string one = from_hex(byte_hex);
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += one;
    return bytes;
}

// Byte strings and their packed texts, worked out by hand from the format's rules.
const Example kExamples[] = {
    {"", "~"},
    {from_hex("5A"), "F2~"},
    {from_hex("5A 5B"), "5YK~"},
    {from_hex("FF"), "o3~"},
    {from_hex("FF FF"), "?oo~"},
    {from_hex("12 34 56"), "4SAF~"},
    {from_hex("12 34 56 78"), "4SAFN0~"},
    {from_hex("00 00 01"), "0001~"},
    {from_hex("5A 5A 5A"), "|31J~"},
    {from_hex("5A 5A 5A 5A 5A"), "|51J~"},
    {from_hex("FF FF FF"), "|33o~"},
    {from_hex("5A 5A 5A 5B"), "}35YK~"},
    {from_hex("31 5A 5A 5A 5B"), "<EYJ5YK~"},
    {from_hex("5A 5A 5A 5B 5B 5B 5B"), "}35YK|31K~"},
    {repeat(76, "00"), "||00~"},
    {repeat(77, "00"), "|}000~"},
    {repeat(154, "00"), "|}}000~"},
    {repeat(80, "FF") + from_hex("01"), "}}3?l1~"},
    {repeat(100, "07") + from_hex("09 09"), "}}G0L921~"},
    {repeat(153, "00"), "|}|00~"},
    {repeat(6, "00"), "|600~"},
};

TEST(PackedText, EncodesTheWorkedExamples) {
    for (const Example& e : kExamples) {
        EXPECT_EQ(test::encode(e.bytes).bytes, e.text) << hex(e.bytes);
    }
}

TEST(PackedText, DecodesTheWorkedExamples) {
    for (const Example& e : kExamples) {
        const test::Decoded decoded = test::decode(e.text);
        EXPECT_EQ(decoded.last, PackedDecoder::Step::done) << e.text;
        EXPECT_EQ(hex(decoded.output.bytes), hex(e.bytes)) << e.text;
    }
}

// Records and runs that span two pieces of input come out as if the input came whole.
TEST(PackedText, PiecesOfAnySizeGiveTheSameText) {
    std::string bytes = from_hex("31 5A 5A 5A 5B") + repeat(80, "FF") + from_hex("01 02") +
                        repeat(154, "00") + from_hex("12 34 56 78") + repeat(5, "5A");
    const std::string whole = test::encode(bytes).bytes;
    for (const std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
        EXPECT_EQ(test::encode(bytes, piece).bytes, whole) << piece;
        const test::Decoded decoded = test::decode(whole, piece);
        EXPECT_EQ(decoded.last, PackedDecoder::Step::done);
        EXPECT_EQ(decoded.output.bytes, bytes) << piece;
    }
}

// Bytes with no two equal in a row make the longest text their size allows, whatever is left
// for the tail; runs, and the final run of three, stay within it.
TEST(PackedText, NoTextIsLongerThanItsSizeAllows) {
    for (std::int64_t size = 0; size <= 60; ++size) {
        std::string distinct;
        std::string runs_of_three;  // run records of three and their carried byte
        for (std::int64_t i = 0; i < size; ++i) {
            distinct += static_cast<char>(i * 37 + 1);
            runs_of_three += static_cast<char>(i % 4 == 3 ? 0x5B : 0x5A);
        }
        const std::int64_t longest = packed::longest_text_for(size);
        SCOPED_TRACE(size);
        EXPECT_EQ(static_cast<std::int64_t>(test::encode(distinct).bytes.size()), longest);
        for (const std::string& bytes :
             {runs_of_three, std::string(static_cast<std::size_t>(size), '\x07'),
              distinct.substr(0, distinct.size() - std::min<std::size_t>(3, distinct.size())) +
                  std::string(std::min<std::size_t>(3, distinct.size()), '\x07')}) {
            EXPECT_LE(static_cast<std::int64_t>(test::encode(bytes).bytes.size()), longest)
                << hex(bytes);
        }
    }
}

TEST(Encoder, AVeryLongRunIsOneShortRecord) {
    const std::string text = test::encode(std::string(1000000, '\x55') + '\x01').bytes;
    ASSERT_EQ(text.size(), 12993u);
    EXPECT_EQ(text.substr(0, 12988), std::string(12988, '}'));
    EXPECT_EQ(text.substr(12988), "15D1~");  // 1000000 mod 77, then W = 0x5501
}

TEST(Encoder, ALastRunIsAlwaysAFinalRun) {
    EXPECT_EQ(test::encode(repeat(4, "00")).bytes, "|400~");
    EXPECT_EQ(test::encode(repeat(300000, "AB")).bytes.front(), '|');
    EXPECT_EQ(test::encode(repeat(300000, "AB") + "x").bytes.back(), '~');
}

// Writes carry between 199996 and 200000 characters, a record never split between two.
TEST(Encoder, WritesNearlyFullBuffers) {
    std::string bytes;
    for (int i = 0; i < 400000; ++i) bytes += static_cast<char>(i * 7 % 251);
    bytes += std::string(200000 * 77 + 5, '\0');  // run marks that cross a buffer end
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 3);
    const test::Written written = test::encode(bytes, 200000);
    ASSERT_GT(written.writes.size(), 3u);
    for (std::size_t i = 0; i + 1 < written.writes.size(); ++i) {
        EXPECT_GE(written.writes[i], 199996u) << i;
        EXPECT_LE(written.writes[i], 200000u) << i;
    }
    EXPECT_EQ(test::decode(written.bytes).output.bytes, bytes);
}

}  // namespace
}  // namespace textparts
