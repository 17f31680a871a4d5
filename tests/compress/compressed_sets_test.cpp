/*
 * Checks the naming of sets that hold a gzip stream and the rule that decides whether compressing
 * was worth it. The name tests go from a file's name to its "_gz" set name, recognise that end and
 * strip it again. The shrink tests pin the 95 percent limit, then try a ShrinkCheck on made-up
 * totals, then drive it with a GzipWriter in the order it needs: ask for a piece, compress it, end
 * the block at the probe, and only then hand over the totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compress/gzip_writer.hpp"
#include "sets/compressed_sets.hpp"
#include "tests/compress/gzip_runs.hpp"

namespace textparts::test {
namespace {

// The cases put the limit at 39 bytes: 36 kept from the file's name and 3 for the end. In the last
// case 35 letters and a two-byte character make 37, so the whole character goes and 35 bytes stay.
TEST(CompressedSetName, IsTheSetNameOfTheGzFile) {
    struct Case {
        std::string base;
        std::string set_name;
    };
    const std::vector<Case> cases = {
        {"report.txt", "report.txt_gz"},
        {"data", "data_gz"},
        {".bashrc", ".bashrc_gz"},
        {"archive.tar", "archive.tar_gz"},
        // Long names are cut before "_gz", which always survives the cut.
        {std::string(60, 'a'), std::string(36, 'a') + "_gz"},
        {std::string(50, 'b') + ".txt", std::string(36, 'b') + "_gz"},
        // Cut at a character, not inside one: "é" is two bytes.
        {std::string(35, 'c') + "\xc3\xa9\xc3\xa9", std::string(35, 'c') + "_gz"},
    };
    for (const Case& c : cases) {
        const CutSetName cut = compressed_set_name(c.base);
        EXPECT_EQ(cut.name.view(), c.set_name) << c.base;
        EXPECT_TRUE(is_compressed_set_name(cut.name.view())) << c.base;
    }
}

// Something must stand before the end, so "_gz" alone is no compressed name; the match minds case
// and needs the underscore.
TEST(CompressedSetName, IsKnownByItsEnd) {
    EXPECT_TRUE(is_compressed_set_name("report.txt_gz"));
    EXPECT_TRUE(is_compressed_set_name("a_gz"));
    EXPECT_FALSE(is_compressed_set_name("_gz"));
    EXPECT_FALSE(is_compressed_set_name("report_txt"));
    EXPECT_FALSE(is_compressed_set_name("report_GZ"));
    EXPECT_FALSE(is_compressed_set_name("reportgz"));
}

TEST(CompressedSetName, NamesTheFileInsideWithoutItsEnd) {
    EXPECT_EQ(name_inside("report.txt_gz"), "report.txt");
    EXPECT_EQ(name_inside("data_gz"), "data");
    EXPECT_EQ(name_inside(".bashrc_gz"), ".bashrc");
    // The cut loses letters for good: of 60 only 36 come back.
    EXPECT_EQ(name_inside(compressed_set_name(std::string(60, 'a')).name.view()),
              std::string(36, 'a'));
}

// The output may be at most 95 percent of the input: 19 of 20 is just that, while 19 of 19 is
// over. The top cases divide before multiplying, as 95 times the 64-bit maximum would wrap.
TEST(ShrinkCheck, FivePercentAtTheEdge) {
    EXPECT_TRUE(shrinks_enough(100, 95));
    EXPECT_FALSE(shrinks_enough(100, 96));
    EXPECT_TRUE(shrinks_enough(2000, 1900));
    EXPECT_FALSE(shrinks_enough(2000, 1901));
    EXPECT_FALSE(shrinks_enough(0, 20));  // an empty file's stream is 20 bytes
    EXPECT_FALSE(shrinks_enough(19, 19));
    EXPECT_TRUE(shrinks_enough(20, 19));
    // No overflow near the top.
    const std::uint64_t top = ~std::uint64_t{0};
    EXPECT_TRUE(shrinks_enough(top, top / 100 * 95));
    EXPECT_FALSE(shrinks_enough(top, top / 100 * 96));
}

// The probe falls at exactly kShrinkProbeBytes however the input comes, and decides once.
TEST(ShrinkCheck, ProbesOnceAtItsByte) {
    ShrinkCheck check(false);
    // The arguments are the bytes already taken and the bytes on offer. Ten bytes short of the
    // probe an offer of 200000 is cut to 10, so that a piece ends exactly there.
    EXPECT_EQ(check.next_piece(0, 200000), 200000U);
    EXPECT_EQ(check.next_piece(kShrinkProbeBytes - 10, 200000), 10U);
    EXPECT_EQ(check.after_piece(kShrinkProbeBytes - 10, kShrinkProbeBytes),
              ShrinkVerdict::going_on);
    // Equal totals fail the limit, but the check gives up only at the probe's byte. Past it the
    // same ratio yields going_on, so a caller must act on the verdict when it comes.
    EXPECT_EQ(check.after_piece(kShrinkProbeBytes, kShrinkProbeBytes), ShrinkVerdict::give_up);
    EXPECT_EQ(check.next_piece(kShrinkProbeBytes, 200000), 200000U);
    EXPECT_EQ(check.after_piece(2 * kShrinkProbeBytes, 2 * kShrinkProbeBytes),
              ShrinkVerdict::going_on);

    ShrinkCheck shrinking(false);
    EXPECT_EQ(shrinking.after_piece(kShrinkProbeBytes, kShrinkProbeBytes / 2),
              ShrinkVerdict::going_on);
    // The end is judged on the final totals, even after a probe that went well: 950 is the limit
    // for 1000.
    EXPECT_EQ(shrinking.at_end(1000, 951), ShrinkVerdict::give_up);
    EXPECT_EQ(shrinking.at_end(1000, 950), ShrinkVerdict::compressed);

    // The pieces are cut at the probe all the same: the writer's block ends there.
    ShrinkCheck always(true);
    EXPECT_EQ(always.next_piece(kShrinkProbeBytes - 10, 200000), 10U);
    EXPECT_TRUE(ShrinkCheck::at_probe(kShrinkProbeBytes));
    EXPECT_FALSE(ShrinkCheck::at_probe(kShrinkProbeBytes + 1));
    EXPECT_EQ(always.after_piece(kShrinkProbeBytes, kShrinkProbeBytes), ShrinkVerdict::going_on);
    // A check made with true accepts even a stream twice the size of its input.
    EXPECT_EQ(always.at_end(1000, 2000), ShrinkVerdict::compressed);
}

// The probe's verdict on the real writer: random bytes give up, prose goes on, and the totals
// at the probe's byte are the same whatever the pieces before it, so every face decides alike.
TEST(ShrinkCheck, OnTheWriterDecidesAlikeForAnyPieces) {
    struct Case {
        const char* label;
        std::string input;
        ShrinkVerdict verdict;
    };
    const Case cases[] = {
        {"random", random_bytes(kShrinkProbeBytes + 5000, 41), ShrinkVerdict::give_up},
        {"prose", prose(kShrinkProbeBytes + 5000, 42), ShrinkVerdict::going_on},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> totals;
        for (const std::size_t longest :
             {std::size_t{200000}, std::size_t{4096}, std::size_t{777}}) {
            auto out = std::make_unique<OutBuffer>();
            GzipWriter writer;
            ASSERT_EQ(writer.start("x", 0), GzipWriter::Start::ok);
            ShrinkCheck check(false);
            const auto* in = reinterpret_cast<const std::uint8_t*>(c.input.data());
            const auto* end = in + c.input.size();
            ShrinkVerdict verdict = ShrinkVerdict::going_on;
            std::uint64_t stream_at_probe = 0;
            while (in != end) {
                const std::uint64_t piece = check.next_piece(
                    writer.bytes_in(),
                    std::min<std::uint64_t>(longest, static_cast<std::uint64_t>(end - in)));
                const std::uint8_t* piece_end = in + piece;
                // compress moves in forward and returns flush when out has to be emptied. The
                // bytes are thrown away, since only the writer's totals matter here.
                while (writer.compress(in, piece_end, *out) == GzipWriter::Step::flush) {
                    out->held = 0;
                }
                const bool at_probe = ShrinkCheck::at_probe(writer.bytes_in());
                // The block must be ended before bytes_out is read: until then the compressor may
                // still hold output, and the total would not cover all the input taken.
                if (at_probe) {
                    while (writer.end_block(*out) == GzipWriter::Step::flush) out->held = 0;
                    stream_at_probe = writer.bytes_out();
                }
                const ShrinkVerdict now = check.after_piece(writer.bytes_in(), writer.bytes_out());
                // Keeps the probe's verdict: the going_on of later pieces must not hide a give_up,
                // as the loop runs on to the end of the input either way.
                if (now != ShrinkVerdict::going_on || at_probe) verdict = now;
            }
            EXPECT_EQ(verdict, c.verdict) << c.label << ", pieces up to " << longest;
            totals.push_back(stream_at_probe);
        }
        // With the block ended, random bytes are all in the stream: no smaller than they are.
        if (c.verdict == ShrinkVerdict::give_up) {
            EXPECT_GE(totals[0], kShrinkProbeBytes);
        }
        EXPECT_EQ(totals[1], totals[0]) << c.label;
        EXPECT_EQ(totals[2], totals[0]) << c.label;
    }
}

}  // namespace
}  // namespace textparts::test
