/*
 * Checks the body coding of parts, and the names around it, against worked-out results. Packed
 * text goes through the squeezer, which turns two equal characters into one symbol and cuts the
 * result into parts; the expander turns body bytes back into packed text. Both run through helpers
 * that feed them in pieces and record the parts or the writes, so that whole results can be
 * compared. Alongside stand the rules for the set name and for stepping the number in a part's
 * path.
 */
#include <gtest/gtest.h>

#include <string>

#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "parts/set_name.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

using test::from_hex;
using test::hex;

// Adding 0x71 takes 0x30 to 0x6E onto 0xA1 to 0xDF, and subtracting 0x4E takes 0x6F to 0x7D onto
// 0x21 to 0x2F. Neither range meets the packed characters, so a body byte is either a symbol or
// stands for itself.
TEST(PairSymbol, EveryPackedCharacterButTheEndMarkHasOne) {
    for (int c = 0x30; c <= 0x6E; ++c)
        EXPECT_EQ(part_format::pair_symbol(static_cast<std::uint8_t>(c)), c + 0x71);
    for (int c = 0x6F; c <= 0x7D; ++c)
        EXPECT_EQ(part_format::pair_symbol(static_cast<std::uint8_t>(c)), c - 0x4E);
    for (const int c : {0x00, 0x20, 0x2F, 0x7E, 0x7F, 0xFF}) {
        EXPECT_EQ(part_format::pair_symbol(static_cast<std::uint8_t>(c)), -1) << c;
    }
}

// Body bytes read back to the characters they stand for, whatever the reader's pieces.
TEST(PairSymbol, ReadersUndoWhatWritersDo) {
    for (int c = 0x30; c <= 0x7D; ++c) {
        const auto symbol =
            static_cast<char>(part_format::pair_symbol(static_cast<std::uint8_t>(c)));
        const test::Expanded expanded =
            test::expand(std::string{symbol, static_cast<char>(c), '~'});
        ASSERT_EQ(expanded.last, PairExpander::Step::done);
        EXPECT_EQ(expanded.output.bytes, std::string(3, static_cast<char>(c)) + "~");
    }
}

TEST(SetName, ReplacesTheLastDotAfterTheFirstCharacter) {
    const std::pair<const char*, const char*> table[] = {{"report.txt", "report_txt"},
                                                         {"notes.old.txt", "notes.old_txt"},
                                                         {"my file.txt", "my file_txt"},
                                                         {"a.", "a_"},
                                                         {".profile", ".profile"},
                                                         {"README", "README"},
                                                         {"archive.tar.gz", "archive.tar_gz"},
                                                         {"", ""},
                                                         {"..", "._"},
                                                         {"x.y_z", "x_y_z"}};
    for (const auto& [base, set] : table) EXPECT_EQ(set_name_for(base), set) << base;
}

TEST(SetName, ALongNameKeepsAShortExtension) {
    const std::string stem(60, 's');
    // The limit is 39 characters: the separator and txt take 4, which leaves 35 for the stem.
    EXPECT_EQ(set_name_for(stem + ".txt"), std::string(35, 's') + "_txt");
    EXPECT_EQ(set_name_for(std::string(36, 's') + ".txt"), std::string(35, 's') + "_txt");
    EXPECT_EQ(set_name_for(std::string(35, 's') + ".txt"), std::string(35, 's') + "_txt");
    EXPECT_EQ(set_name_for(stem), std::string(39, 's'));
    // An extension too long to keep is cut like any other text.
    const std::string long_extension(20, 'e');
    EXPECT_EQ(set_name_for("ab." + long_extension + long_extension), "ab_" + std::string(36, 'e'));
    // Fifteen extension characters and the separator leave 39 - 16 = 23 for the stem; with sixteen
    // the extension is given up and the stem alone fills the 39.
    EXPECT_EQ(set_name_for(stem + "." + std::string(15, 'e')),
              std::string(23, 's') + "_" + std::string(15, 'e'));
    EXPECT_EQ(set_name_for(stem + "." + std::string(16, 'e')), std::string(39, 's'));
}

TEST(PartNumber, CountsUpToNinetyNine) {
    BuiltPath path("out0\\set10\\name00.txt");
    // Index of the units digit, as .txt takes the last four characters. The digits in the
    // directory names must stay as they are.
    const std::size_t units = path.size() - 5;
    std::vector<std::string> seen;
    for (int i = 0; i < 99; ++i) {
        step_part_number(path, units);
        seen.emplace_back(path.view().substr(path.size() - 6, 2));
    }
    EXPECT_EQ(seen[0], "01");
    EXPECT_EQ(seen[8], "09");
    EXPECT_EQ(seen[9], "10");
    EXPECT_EQ(seen[19], "20");
    EXPECT_EQ(path.view(), "out0\\set10\\name99.txt");
}

// Bodies squeezed from packed text, header of ten characters and parts large enough not to
// be cut.
TEST(PairSqueezer, SqueezesPairsGreedilyFromTheLeft) {
    // Pairs are taken from the left, so three zeros give a symbol and a single zero. 0xFF closes
    // the body as the end of the text does; its literal is split because the digits after it would
    // join the hex escape.
    const std::pair<const char*, const char*> table[] = {
        {"0000~", "A1 A1 7E"},
        {"000~", "A1 30 7E"},
        {"||00~", "2E A1 7E"},
        {"}}3?l1~", "2F 33 3F 6C 31 7E"},
        {"|}000~", "7C 7D A1 30 7E"},
        {"~", "7E"},
        {"0000", "A1 A1 7E"},
        {"", "7E"},  // no end mark: closed as if one followed
        {"01~ignored", "30 31 7E"},
        {"0\xFF"
         "11",
         "30 7E"}};
    for (const auto& [text, body] : table) {
        // Pieces of one character put a boundary inside each pair, so the squeezer has to carry
        // the first half over.
        for (const std::size_t piece : {test::kWhole, std::size_t{1}}) {
            const test::Squeezed squeezed = test::squeeze(text, 30000, 99, 10, piece);
            ASSERT_FALSE(squeezed.bad_pair);
            ASSERT_EQ(squeezed.parts.size(), 1u);
            EXPECT_EQ(hex(squeezed.parts[0]), body) << text;
        }
    }
}

TEST(PairSqueezer, RefusesPairsWithoutASymbolOnly) {
    EXPECT_TRUE(test::squeeze("  ", 30000, 99, 10).bad_pair);
    EXPECT_TRUE(test::squeeze("0\x80\x80", 30000, 99, 10).bad_pair);
    const test::Squeezed single = test::squeeze("0 1~", 30000, 99, 10);
    ASSERT_FALSE(single.bad_pair);
    EXPECT_EQ(single.parts[0], "0 1~");
}

TEST(PairSqueezer, CutsWhenTheCountReachesAMultipleOfThePartSize) {
    // Header of 10 and part size 12: the second pair brings the count to 12.
    auto squeezed = test::squeeze("0000~", 12, 99, 10);
    EXPECT_EQ(squeezed.parts, (std::vector<std::string>{from_hex("A1 A1"), "~"}));
    // A pending character at the cut opens the next part.
    squeezed = test::squeeze("0123~", 12, 99, 10);
    EXPECT_EQ(squeezed.parts, (std::vector<std::string>{"01", "23~"}));
}

TEST(PairSqueezer, EveryPartButTheLastIsFull) {
    std::string text;
    // Neighbours always differ, so nothing is paired and 100001 body characters come out. With the
    // header's 19 the count ends at 100020, which leaves 10020 for the fourth part.
    for (int i = 0; i < 100000; ++i) text += static_cast<char>('0' + i % 70);
    text += '~';
    const test::Squeezed squeezed = test::squeeze(text, 30000, 99, 19, 200000);
    ASSERT_EQ(squeezed.parts.size(), 4u);
    EXPECT_EQ(squeezed.parts[0].size(), 30000u - 19);
    EXPECT_EQ(squeezed.parts[1].size(), 30000u);
    EXPECT_EQ(squeezed.parts[2].size(), 30000u);
    EXPECT_EQ(squeezed.parts[3].size(), 100000u + 1 - 30000 * 3 + 19);
}

TEST(PairSqueezer, ThePartLimitLeavesTheRestInTheLastPart) {
    std::string text(100000, '0');
    for (std::size_t i = 1; i < text.size(); i += 2) text[i] = '1';
    text += '~';
    const auto three = test::squeeze(text, 10000, 3, 10);
    ASSERT_EQ(three.parts.size(), 3u);
    // Two cuts leave 9990 and 10000 characters in the first parts, so the last holds 100001 -
    // 19990 = 80011.
    EXPECT_EQ(three.parts[2].size(), 100001u - 20000 + 10);
    for (const std::int32_t limit : {1, 0, -5, INT32_MIN}) {
        EXPECT_EQ(test::squeeze(text, 10000, limit, 10).parts.size(), 1u) << limit;
    }
}

// Counts past 2^31 still compare with the part size: started as if 2.5 GB had been written,
// the squeezer cuts after every character, one part at a time, until the parts catch up.
TEST(PairSqueezer, CountsBeyondThirtyTwoBits) {
    const std::int32_t part_size = 500000000;
    // The count starts at 2499999998, beyond a signed 32-bit number, and passes 2500000000 within
    // the text. The first cut comes before any character is out, hence the empty first part.
    const std::int64_t header = std::int64_t{5} * part_size - 2;
    const test::Squeezed squeezed = test::squeeze("0123~", part_size, 99, header);
    EXPECT_EQ(squeezed.parts, (std::vector<std::string>{"", "0", "1", "2", "3~"}));
}

TEST(PairExpander, SkipsLineBreaksAndStopsAtTheEndMark) {
    const test::Expanded expanded = test::expand("\r\n\xA1\r0\n\x2E\r\n~tail\x01", 1);
    ASSERT_EQ(expanded.last, PairExpander::Step::done);
    EXPECT_EQ(expanded.output.bytes, "000||~");
}

TEST(PairExpander, RefusesBytesOutsideTheBodyAlphabet) {
    // Among these are the neighbours of the valid ranges: 0x20, 0x7F, 0xA0 and 0xE0. The two zeros
    // before the bad byte are not written either.
    for (const int b : {0x00, 0x09, 0x1A, 0x20, 0x7F, 0x80, 0xA0, 0xE0, 0xFF}) {
        const test::Expanded expanded =
            test::expand(std::string("00") + static_cast<char>(b) + "~");
        EXPECT_EQ(expanded.last, PairExpander::Step::bad_byte) << b;
        EXPECT_TRUE(expanded.output.writes.empty());
    }
}

TEST(PairExpander, APairNeverStraddlesTwoWrites) {
    std::string body(199997, '0');
    body += "\xA1\xA1~";
    const test::Expanded expanded = test::expand(body);
    ASSERT_EQ(expanded.last, PairExpander::Step::done);
    // The buffer takes 200000 characters. After 199997 zeros and one pair a single place is left,
    // too few for the second pair, so 199999 go out; single characters fill all 200000.
    EXPECT_EQ(expanded.output.writes, (std::vector<std::size_t>{199999, 3}));
    const test::Expanded singles = test::expand(std::string(200001, '1') + "~");
    EXPECT_EQ(singles.output.writes, (std::vector<std::size_t>{200000, 2}));
}

}  // namespace
}  // namespace textparts
