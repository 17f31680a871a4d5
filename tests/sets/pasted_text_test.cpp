/*
 * Feeds pasted text with quote marks, labels, wrapping and blank lines to PastedText and compares
 * the parts, header flag and part count that come out. The table of cases goes through
 * read_pasted, which hands the text over in chunks, drains each chunk before giving the next, and
 * then drains finish(); the result must be the same wherever the cuts fall. The later tests put
 * PastedText behind PastedParts and let walk_set run a real split set through SetCheck and
 * CheckedDecoding, so they compare decoded bytes and faults too. On both routes a chunk's memory
 * is gone or overwritten once the next chunk comes.
 */
#include "sets/pasted_text.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codec/checked_decoding.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/set_check.hpp"
#include "sets/core_streams.hpp"
#include "sets/set_walk.hpp"
#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/set_streams.hpp"

namespace textparts {
namespace {

// The result is built from a pointer into `text` and its size, so callers keep the string alive
// and unchanged while they use it.
Bytes bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The start values can't be mistaken for a result: a count of 0 means that the text doesn't show
// it, so -1 marks a count not yet read.
struct Read {
    std::vector<std::string> parts;
    bool header_found = false;
    int count = -1;
};

// The pasted text in pieces of `piece` bytes (the last pieces shorter), or cut once at `cut`.
Read read_pasted(const std::string& text, const std::vector<std::size_t>& cuts) {
    // One PastedText takes the whole text, so what it has learned from earlier chunks carries over
    // each cut.
    PastedText pasted;
    Read read;
    // Rebuilds the parts from the stream of pieces. A break opens a new, empty part and bytes go
    // to the newest one, so a part handed over in several pieces is joined again.
    const auto take = [&](const PastedPiece& piece) {
        if (piece.kind == PastedPiece::Kind::part_break) read.parts.emplace_back();
        if (piece.kind != PastedPiece::Kind::bytes) return;
        // The first bytes may come with no break before them; without this line back() would be
        // called on an empty vector.
        if (read.parts.empty()) read.parts.emplace_back();
        read.parts.back().append(reinterpret_cast<const char*>(piece.bytes.data()),
                                 piece.bytes.size());
    };
    std::size_t from = 0;
    for (std::size_t i = 0; from < text.size(); ++i) {
        // Cuts are positions in the text, in ascending order, since a cut before `from` would make
        // `to - from` wrap around. Once the cuts run out the rest goes in one chunk, so an empty
        // list means the whole text at once.
        const std::size_t to = i < cuts.size() ? std::min(cuts[i], text.size()) : text.size();
        // A copy of each piece that is gone once taken, as a reused chunk buffer is.
        auto chunk = std::make_unique<std::string>(text.substr(from, to - from));
        // Not const, because take() moves `input` on past what it has used; the loop goes on with
        // the same chunk until the answer is `more`.
        Bytes input = bytes_of(*chunk);
        for (PastedPiece piece = pasted.take(input); piece.kind != PastedPiece::Kind::more;
             piece = pasted.take(input)) {
            take(piece);
        }
        // `more` may only be given when the chunk is used up. Anything left here would be lost, as
        // the next turn starts with a new chunk.
        EXPECT_TRUE(input.empty());
        from = to;
    }
    // Bytes held back until the end of the text is known can still come out here, so these pieces
    // go through the same lambda as the others.
    for (PastedPiece piece = pasted.finish(); piece.kind != PastedPiece::Kind::end;
         piece = pasted.finish()) {
        take(piece);
    }
    // Asked after finish() has given `end`, when no later byte can change the answers.
    read.header_found = pasted.header_found();
    read.count = pasted.part_count();
    return read;
}

// The last cut lies at or behind the end, and read_pasted clamps it. For pieces of 3 and a length
// of 7 the cuts are 3, 6 and 9, which give chunks of 3, 3 and 1 bytes.
std::vector<std::size_t> every(std::size_t piece, std::size_t length) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = piece; at < length + piece; at += piece) cuts.push_back(at);
    return cuts;
}

// A part 00 header for the set "set_txt" (7 characters: '\'' is 32 + 7).
const std::string kHeader = "ZQWKabcd'set_txt";

// Body characters without spaces, none twice in a row, `length` of them.
std::string body(std::size_t length, std::size_t seed = 0) {
    // All 62 characters differ, so neighbours do too, also where the cycle starts again. None is a
    // space, a '>' or the end mark '~', so a body adds no quoting and no end by itself. The seed
    // moves the start: body(10, 9) is "9ABCDEFGHI".
    static const std::string kCycle =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(kCycle[(i + seed) % kCycle.size()]);
    return text;
}

// One row of the table: the text as pasted, and the parts expected from it byte for byte.
struct PastedCase {
    const char* name;
    std::string text;
    std::vector<std::string> parts;
    int count;  // 0: the text does not show it
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const PastedCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<PastedCase> cases() {
    // The header takes 16 characters, so 1184 of body fill the part to 1200. p0 and p1 are equally
    // long and p2, with 11, is shorter, as in a set whose last part holds the rest.
    const std::string p0 = kHeader + body(1200 - kHeader.size());
    const std::string p1 = body(1200, 5);
    const std::string p2 = body(10, 9) + "~";
    const std::string w0 = kHeader + body(60 - kHeader.size());  // a short part 00
    const std::string w1 = body(60, 3);
    const std::string w2 = body(20, 7) + "~";
    // Line length decides what a single line end means: lines of 1200 are parts of their own,
    // while lines of 60 are joined as wrapping and need a blank line, label or file name between
    // parts. A count is expected when the parts before the last are equally long and the last is
    // no longer, as with 60, 60 and 21. Lengths of 60, 50 and 21, or 60 and 62, give 0. In the
    // header the name's length decides what belongs to it: "my>\tset" is 7 characters, so its '>'
    // and tab stay.
    return {
        {"one short part", kHeader + "0123~", {kHeader + "0123~"}, 1},
        {"a label before it", "Part 1 of 1:\n" + kHeader + "0123~\n", {kHeader + "0123~"}, 1},
        {"quoted and wrapped", "> " + kHeader + "\n> 0123~\n", {kHeader + "0123~"}, 1},
        {"quoted twice", ">> " + kHeader + "\n> > 0123~\n", {kHeader + "0123~"}, 1},
        {"indented quote marks", "  > " + kHeader + "\n\t>  0123~\n", {kHeader + "0123~"}, 1},
        {"spaces at the line ends", kHeader + "01  \n  23~ \t\n", {kHeader + "0123~"}, 1},
        {"blank lines between parts", w0 + "\n\n" + w1 + "\n\n" + w2 + "\n", {w0, w1, w2}, 3},
        {"CR LF line ends", w0 + "\r\n\r\n" + w1 + "\r\n\r\n" + w2 + "\r\n", {w0, w1, w2}, 3},
        {"CR alone ends a line", w0 + "\r\r" + w1 + "\r\r" + w2, {w0, w1, w2}, 3},
        {"labels between parts",
         "Part 1 of 3:\n" + w0 + "\nPart 2 of 3:\n" + w1 + "\nPart 3 of 3:\n" + w2,
         {w0, w1, w2},
         3},
        {"part file names between parts",
         "set_txt00.txt\n" + w0 + "\nset_txt01.txt:\n" + w1 + "\nset_txt02.TXT\n" + w2,
         {w0, w1, w2},
         3},
        {"a quoted reply with labels and quoted blank lines",
         "On Monday Ann wrote:\n> Part 1 of 3:\n> " + w0 + "\n>\n> Part 2 of 3:\n> " + w1 +
             "\n>\n>\n> Part 3 of 3:\n> " + w2 + "\n>\n",
         {w0, w1, w2},
         3},
        {"parts one per line", p0 + "\n" + p1 + "\n" + p2 + "\n", {p0, p1, p2}, 3},
        {"parts one per line, no line end at the end", p0 + "\n" + p1 + "\n" + p2, {p0, p1, p2}, 3},
        {"short lines are wrapping", w0 + "\n" + w1 + "\n" + w2 + "\n", {w0 + w1 + w2}, 0},
        {"wrapped parts with blank lines between",
         p0.substr(0, 76) + "\n" + p0.substr(76) + "\n\n" + p1.substr(0, 76) + "\n" +
             p1.substr(76) + "\n\n" + p2,
         {p0, p1, p2},
         3},
        {"one unbroken run", p0 + p1 + p2, {p0 + p1 + p2}, 0},
        {"a space and a non-breaking space after each wrapped line",
         w0 + " \xA0\r\n" + w1 + " \xA0\r\n" + w2 + " \xA0\r\n",
         {w0 + " \xA0" + w1 + " \xA0" + w2 + " \xA0"},
         0},
        {"indented lines with spaces, a tab and a UTF-8 non-breaking space after them",
         "    " + w0 + " \t\xC2\xA0 \r\n    " + w1 + " \t\xC2\xA0 \r\n    " + w2 +
             " \t\xC2\xA0 \r\n",
         {w0 + " \t\xC2\xA0" + w1 + " \t\xC2\xA0" + w2 + " \t\xC2\xA0"},
         0},
        {"short wrapped lines with a space and a non-breaking space after them",
         kHeader + " \xA0\n" + body(20, 3) + " \xA0\n\xA0 " + body(20, 4) + "~ \xA0\n",
         {kHeader + " \xA0" + body(20, 3) + " \xA0\xA0 " + body(20, 4) + "~ \xA0"},
         0},
        {"labels and names with a non-breaking space after them",
         "Part 1 of 3: \xA0\n" + w0 + "\nPart 2 of 3:\xA0\n" + w1 + "\nset_txt02.txt \xA0\n" + w2,
         {w0, w1, w2},
         3},
        {"a part cut short",
         w0 + "\n\n" + w1.substr(0, 50) + "\n\n" + w2,
         {w0, w1.substr(0, 50), w2},
         0},
        {"a last part longer than the others", w0 + "\n\n" + w1 + "x~", {w0, w1 + "x~"}, 0},
        {"a '>' that is a part byte", kHeader + "\n>0~", {kHeader + ">0~"}, 1},
        {"a '>' alone on an unquoted line", kHeader + "12\n>\n3~", {kHeader + "12>3~"}, 1},
        {"the text after the end mark's line",
         kHeader + "0~\nThanks!\n-- \nBob\n",
         {kHeader + "0~"},
         1},
        {"bytes behind the end mark on its line", kHeader + "0~xy\nmore", {kHeader + "0~xy"}, 1},
        {"a label on a part's line",
         "Part 1: " + w0 + "\n\nPart 2: " + w1,
         {w0, "Part 2: " + w1},
         0},
        {"spaces inside a long line go on",
         w0 + "\n" + body(60) + " 9~",
         {w0 + body(60) + " 9~"},
         0},
        {"a '~' in the header is no end mark",
         "ZQWK~~~~'set_txt\n0~\nmore",
         {"ZQWK~~~~'set_txt0~"},
         1},
        {"a magic cut by a line break", "Part 1:\nZQ\nWKabcd'set_txt0~", {kHeader + "0~"}, 1},
        {"a blank line inside the header is no part's end",
         "ZQWKab\n\ncd'set_txt0~",
         {kHeader + "0~"},
         1},
        {"the header of a set with an empty name, on a short line",
         "Part 1 of 1:\nZQWKabcd 0~\n",
         {"ZQWKabcd 0~"},
         1},
        {"an empty name's header after a label on its line",
         "Part 1 of 1: ZQWKabcd 0~\nThanks",
         {"ZQWKabcd 0~"},
         1},
        {"an empty name's header broken after its length character",
         "ZQWKabcd \n0~",
         {"ZQWKabcd 0~"},
         1},
        {"a name broken before a '>' and a tab of its own",
         "ZQWKabcd'my\n>\tset0~",
         {"ZQWKabcd'my>\tset0~"},
         1},
        {"a quoted name broken before a '>' of its own",
         "> ZQWKabcd'my\n> >sets0~\n",
         {"ZQWKabcd'my>sets0~"},
         1},
        {"an indented line inside the header",
         "ZQWKab\n  cd'set_txt\n0~\nmore",
         {"ZQWKab  cd'set_txt0~"},
         1},
        {"a '>' and a blank on a line of a text that is not quoted",
         kHeader + "12\n>\t\n3~\n",
         {kHeader + "12>3~"},
         1},
        {"no header", "hello world\nfoo\n", {}, 0},
    };
}

// The fixture is empty because each reading makes its own PastedText; no state passes from one
// cutting to the next.
class PastedTextTest : public testing::TestWithParam<PastedCase> {};

// Each cutting must give the same parts, count and header flag, so a line end, label or header
// that falls across two chunks has to be recognised as if it were whole.
TEST_P(PastedTextTest, GivesThePartsAndTheirCountInPiecesOfAnySize) {
    const PastedCase& c = GetParam();
    // Starts with one empty list of cuts, which is the text in one chunk.
    std::vector<std::vector<std::size_t>> cuttings = {{}};
    // A piece longer than the text gives a single cut behind its end, which is the whole text
    // again.
    for (const std::size_t piece : {1U, 2U, 3U, 7U, 255U, 256U, 257U, 4096U}) {
        cuttings.push_back(every(piece, c.text.size()));
    }
    // Every single cut, where the text is short enough.
    if (c.text.size() < 400) {
        // Two chunks per reading, with the cut between each pair of neighbouring bytes in turn.
        // The work grows with the square of the length.
        for (std::size_t at = 1; at < c.text.size(); ++at) cuttings.push_back({at});
    }
    for (const auto& cuts : cuttings) {
        const Read read = read_pasted(c.text, cuts);
        // Only the first cut is named, so "cut at 2" stands for pieces of 2 bytes as well as for a
        // single cut at 2.
        const std::string where = cuts.empty() ? "whole" : "cut at " + std::to_string(cuts[0]);
        EXPECT_EQ(read.parts, c.parts) << where;
        EXPECT_EQ(read.count, c.count) << where;
        // A header is expected exactly where parts are, so the table needs no column for it.
        EXPECT_EQ(read.header_found, !c.parts.empty()) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PastedTextTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<PastedCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique, so two cases may not differ in
                             // punctuation alone. "CR LF line ends" becomes "CR_LF_line_ends".
                             std::string name;
                             for (const char c : std::string(param.param.name)) {
                                 name.push_back(
                                     std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_');
                             }
                             return name;
                         });

// A real set, pasted, read by the walk through the set check.
std::vector<std::string> split(const std::string& input, std::int32_t part_size) {
    return test::split_through_streams(input, part_size);
}

// The text in chunks of `piece` bytes, each in a buffer reused for the next.
struct TextChunks {
    // A reference, so the text must outlive the chunks.
    const std::string& text;
    std::size_t piece;
    std::size_t given = 0;
    std::string buffer;
    // Always returns true, so an empty chunk is the only sign of the end. At the end `given`
    // equals the size, where substr still gives an empty string and doesn't throw. The chunk
    // points into `buffer`, which the next call overwrites.
    bool next(Bytes& chunk) {
        buffer = text.substr(given, piece);
        given += buffer.size();
        chunk = bytes_of(buffer);
        return true;
    }
};

// What is left of a walk once the objects that made it are gone; all members are values.
struct Walked {
    WalkEnd end;
    std::vector<SetFault> faults;
    std::string decoded;
    int parts_read;
    int count;
    bool text_ended;
};

// Builds the chain from its far end: `kept` writes to `decoded`, the decoding to `kept`, and the
// check to the decoding. Each refers to the one before it, so this order of declaration also makes
// them go in the right order.
Walked walk_pasted(const std::string& text, std::size_t piece) {
    std::string decoded;
    test::KeptBytes kept{decoded};
    auto decoding = std::make_unique<CheckedDecoding<test::KeptBytes>>(kept);
    auto check = std::make_unique<SetCheck>(*decoding);
    PastedText pasted;
    TextChunks chunks{text, piece, 0, {}};
    PastedParts<TextChunks> parts(pasted, chunks);
    const WalkEnd end = walk_set(parts, *check);
    // Parts are numbered from 0, so the number of the part the check stands in, plus one, is how
    // many were read.
    return {
        end, check->faults(), decoded, check->part() + 1, pasted.part_count(), parts.text_ended()};
}

// The seed is fixed, so a failure can be run again with the same input.
std::string sample(std::size_t length) {
    std::string input(length, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), 5);
    return input;
}

TEST(PastedParts, AQuotedReplyWithLabelsRebuildsTheFileWithTheRightCount) {
    const std::string input = sample(20000);
    const std::vector<std::string> set = split(input, 3000);
    // Guards the test's worth: labels and breaks between parts mean little for a set of one or
    // two.
    ASSERT_GT(set.size(), 5U);
    std::string text = "Here they are:\n\n";
    for (std::size_t n = 0; n < set.size(); ++n) {
        text += "> Part " + std::to_string(n + 1) + " of " + std::to_string(set.size()) + ":\n";
        // Wraps the part into quoted lines with two spaces behind them. A part of 3000 characters
        // gives 39 lines of 76 and one of 36.
        for (std::size_t at = 0; at < set[n].size(); at += 76) {
            text += "> " + set[n].substr(at, 76) + "  \n";
        }
        // The quoted blank line ends the part; without it only the next label would.
        text += ">\n";
    }
    text += "\nRegards\n";
    // A full line has 2 + 76 + 3 = 81 bytes, so pieces of 77 cut each following line at another
    // place.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{77}, std::size_t{65536}}) {
        const Walked walked = walk_pasted(text, piece);
        EXPECT_EQ(walked.end, WalkEnd::ended) << piece;
        EXPECT_TRUE(walked.faults.empty()) << piece;
        EXPECT_EQ(walked.decoded, input) << piece;
        EXPECT_EQ(walked.parts_read, static_cast<int>(set.size())) << piece;
        EXPECT_EQ(walked.count, static_cast<int>(set.size())) << piece;
    }
}

// No line end or label shows where a part stops, so the count stays 0, yet the walk still has to
// find the parts and rebuild the input.
TEST(PastedParts, PartsOneAfterAnotherWithoutLineEndsHaveNoCount) {
    const std::string input = sample(20000);
    std::string text;
    for (const std::string& part : split(input, 3000)) text += part;
    const Walked walked = walk_pasted(text, 4096);
    EXPECT_EQ(walked.end, WalkEnd::ended);
    EXPECT_TRUE(walked.faults.empty());
    EXPECT_EQ(walked.decoded, input);
    EXPECT_EQ(walked.count, 0);
}

// A part cut short in the middle is named by the length check, though what is left of the
// text might still decode.
TEST(PastedParts, APartCutShortIsRefused) {
    const std::string input = sample(20000);
    const std::vector<std::string> set = split(input, 3000);
    std::string text;
    for (std::size_t n = 0; n < set.size(); ++n) {
        // Only part 2 loses its last 8 characters. The blank line behind it stays, so the loss
        // shows as a short part and not as two parts run together.
        text += (n == 2 ? set[n].substr(0, set[n].size() - 8) : set[n]) + "\n\n";
    }
    const Walked walked = walk_pasted(text, 4096);
    // Stops the test here when there is no fault, since front() on an empty vector is undefined.
    ASSERT_FALSE(walked.faults.empty());
    EXPECT_EQ(walked.faults.front().kind, SetFault::Kind::truncated);
    EXPECT_EQ(walked.faults.front().part, 2);
    EXPECT_EQ(walked.count, 0);
}

// Two whole parts without an end mark: the walk ends in a fault, and text_ended tells that the
// text ran out.
TEST(PastedParts, ATextThatEndsBeforeTheEndMarkSaysSo) {
    const std::vector<std::string> set = split(sample(20000), 3000);
    const std::string text = set[0] + "\n\n" + set[1] + "\n";
    const Walked walked = walk_pasted(text, 4096);
    EXPECT_EQ(walked.end, WalkEnd::fault);
    EXPECT_TRUE(walked.text_ended);
}

}  // namespace
}  // namespace textparts
