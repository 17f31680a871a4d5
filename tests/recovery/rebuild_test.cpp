/*
 * Rebuilds lost data parts from the parts that are left and compares them with the originals byte
 * for byte. make_set makes the data parts, encode their recovery texts, and rebuild takes both
 * with a list of the lost data parts and a flag for each recovery part. The layout's guarantee
 * tells how many lost parts have to come back: small sets go through every pattern of loss, a set
 * of 100 parts through random ones at the edge. Other tests show that piece sizes, line breaks and
 * work split into passes leave the bytes the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "recovery/rebuilder.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery_sets.hpp"

namespace textparts::recovery::testing {
namespace {

// Has no manifest length, unlike RecoveryShape, because make_set writes the manifest itself.
struct Shape {
    int data_parts;
    int recovery_parts;
    std::uint32_t part_size;
    std::uint32_t last_part_length;
};

// Turns the set bits into indexes in rising order: mask 18 with count 5 gives {1, 4}. count must
// not exceed the bits of an unsigned.
std::vector<int> members(unsigned mask, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        if ((mask >> i & 1U) != 0) out.push_back(i);
    }
    return out;
}

// Every pattern of lost data parts and intact recovery parts: within the stated guarantee
// each rebuilds byte for byte; beyond it a rebuild either refuses before reading a byte or,
// where the lost recovery parts happen to spare every codeword, still rebuilds exactly.
// With all recovery parts intact, one past the guarantee always refuses.
class EveryPattern : public ::testing::TestWithParam<Shape> {};

// Five data parts and two recovery parts make 31 * 4 = 124 patterns, and each further part about
// doubles that, so the shapes have to stay small.
TEST_P(EveryPattern, RebuildsWithinTheGuaranteeAndRefusesPastIt) {
    const Shape shape = GetParam();
    const MadeSet set = make_set(shape.data_parts, shape.recovery_parts, shape.part_size,
                                 shape.last_part_length, 7);
    const std::vector<std::string> recovery = encode(set, 1000);
    for (const std::string& text : recovery) EXPECT_LE(text.size(), shape.part_size);
    const int k = shape.data_parts;
    const int r = shape.recovery_parts;
    int rebuilt = 0;
    // Starts at 1, since with nothing lost there is nothing to rebuild. intact_mask starts at 0,
    // so that having no recovery part at all is tried too.
    for (unsigned lost_mask = 1; lost_mask < (1U << k); ++lost_mask) {
        for (unsigned intact_mask = 0; intact_mask < (1U << r); ++intact_mask) {
            const std::vector<int> lost = members(lost_mask, k);
            std::vector<bool> intact(static_cast<std::size_t>(r));
            for (int i = 0; i < r; ++i)
                intact[static_cast<std::size_t>(i)] = (intact_mask >> i & 1U) != 0;
            const int intact_count = static_cast<int>(members(intact_mask, r).size());
            const int guarantee = set.layout.guarantee(intact_count);
            const Rebuilt result = rebuild(set, set.parts, recovery, lost, intact, 333);
            const auto l = static_cast<int>(lost.size());
            SCOPED_TRACE("lost " + std::to_string(lost_mask) + " intact " +
                         std::to_string(intact_mask));
            if (l <= guarantee) {
                EXPECT_TRUE(result.can_rebuild);
            }
            // With one stream, both recovery parts intact and three data parts lost, missing is 3
            // - 1 = 2. Once a recovery part is lost as well, the outcome past the guarantee
            // depends on the pattern, so neither answer is demanded.
            if (intact_count == r && l > guarantee) {
                EXPECT_FALSE(result.can_rebuild);
                EXPECT_EQ(result.missing, l - guarantee);
            }
            if (!result.can_rebuild) {
                // missing says how many parts are still wanting, so a refusal with 0 would
                // contradict itself.
                EXPECT_GT(result.missing, 0);
                continue;
            }
            ++rebuilt;
            EXPECT_TRUE(result.complete);
            // The rebuilt parts follow the order of lost and not the parts' own numbers: with lost
            // {1, 4}, parts[1] is data part 4.
            for (std::size_t t = 0; t < lost.size(); ++t) {
                EXPECT_EQ(result.parts[t], set.parts[static_cast<std::size_t>(lost[t])]);
            }
        }
    }
    // Guards against a run in which each pattern was refused and no part was ever compared.
    EXPECT_GT(rebuilt, 0);
}

// The last parts range from a single character to a full part. Shape{3, 7, 2000, 2000} has 7 *
// 1303 = 9121 parity bytes, enough for four streams, so there all three data parts can be lost and
// still come back.
INSTANTIATE_TEST_SUITE_P(SmallSets, EveryPattern,
                         ::testing::Values(Shape{5, 2, 2000, 1999}, Shape{5, 2, 1997, 1},
                                           Shape{5, 4, 2400, 600}, Shape{3, 7, 2000, 2000},
                                           Shape{1, 3, 800, 17}));

TEST(Guarantee, IsTheParityStreamsLessTheLostRecoveryParts) {
    // Two recovery parts carry 2 * ((3 * 2000 - 15) / 4 - 251 - 6) = 2478 parity bytes: one stream
    // of 2000, and too little left for a second.
    const MadeSet two = make_set(5, 2, 2000, 1999, 1);
    EXPECT_EQ(two.layout.parity_streams(), 1);
    EXPECT_EQ(two.layout.guarantee(2), 1);
    EXPECT_EQ(two.layout.guarantee(1), 0);
    EXPECT_EQ(two.layout.guarantee(0), 0);
    const MadeSet ten = make_set(100, 10, 30000, 12345, 1);
    // 10 parts of 30,000 characters carry 10 * ((3 * 30000 - 15) / 4 - 3291 - 6) bytes.
    EXPECT_EQ(ten.layout.parity_streams(), 6);
    // Each lost recovery part takes one off the six: with 7 of 10 intact, 6 - 3 = 3 remain. With 3
    // intact the difference would be -1, and the guarantee stops at 0.
    EXPECT_EQ(ten.layout.guarantee(10), 6);
    EXPECT_EQ(ten.layout.guarantee(7), 3);
    EXPECT_EQ(ten.layout.guarantee(3), 0);
}

// 100 data parts: random patterns at the guarantee's edge for a random number of intact
// recovery parts, and one past it with all of them intact.
TEST(HundredParts, RandomPatternsAtTheEdge) {
    const MadeSet set = make_set(100, 10, 20000, 4321, 3);
    const std::vector<std::string> recovery = encode(set, 65536);
    // A fixed seed, so that a failing round comes back when the test is run again with the same
    // standard library.
    std::mt19937 random(11);
    const int r = set.layout.recovery_parts();
    for (int round = 0; round < 12; ++round) {
        std::vector<bool> intact(static_cast<std::size_t>(r), true);
        const int lost_recovery = round % 3;
        // Two draws may hit the same recovery part, so the intact ones are counted afterwards and
        // not taken as r - lost_recovery.
        for (int i = 0; i < lost_recovery; ++i) intact[random() % static_cast<unsigned>(r)] = false;
        int intact_count = 0;
        for (bool b : intact) intact_count += b ? 1 : 0;
        const int guarantee = set.layout.guarantee(intact_count);
        // The set has five streams and loses at most two recovery parts, so at least three data
        // parts can be lost in each round.
        ASSERT_GT(guarantee, 0);
        std::vector<int> all(100);
        for (int i = 0; i < 100; ++i) all[static_cast<std::size_t>(i)] = i;
        std::shuffle(all.begin(), all.end(), random);
        // The front of a shuffled list holds no number twice, which drawing the parts one by one
        // would not ensure.
        std::vector<int> lost(all.begin(), all.begin() + guarantee);
        std::sort(lost.begin(), lost.end());
        const Rebuilt result = rebuild(set, set.parts, recovery, lost, intact,
                                       4096 + 17U * static_cast<unsigned>(round));
        ASSERT_TRUE(result.can_rebuild);
        EXPECT_TRUE(result.complete);
        for (std::size_t t = 0; t < lost.size(); ++t) {
            EXPECT_EQ(result.parts[t], set.parts[static_cast<std::size_t>(lost[t])]) << lost[t];
        }
    }
    // Six parts against a guarantee of five: 0, 9, 18, 27, 36 and 45, distinct and below 100. That
    // leaves one missing.
    std::vector<int> past(static_cast<std::size_t>(set.layout.guarantee(r) + 1));
    for (std::size_t i = 0; i < past.size(); ++i) past[i] = static_cast<int>(i * 9);
    const Rebuilt refused =
        rebuild(set, set.parts, recovery, past, std::vector<bool>(10, true), 4096);
    EXPECT_FALSE(refused.can_rebuild);
    EXPECT_EQ(refused.missing, 1);
}

// The data parts and the recovery parts re-wrapped with CR LF and spaces, read in pieces of
// every small size: the same recovery parts, the same rebuilt parts.
TEST(ChunkBoundaries, NeitherPiecesNorLineBreaksShow) {
    const MadeSet set = make_set(5, 4, 2400, 611, 5);
    // A piece of 1 << 20 is longer than any part here, so each part goes in with a single call and
    // gives the result to compare with.
    const std::vector<std::string> whole = encode(set, 1U << 20);
    for (std::size_t piece : {1U, 2U, 3U, 7U, 64U, 511U, 512U, 513U}) {
        EXPECT_EQ(encode(set, piece), whole) << piece;
    }
    std::vector<std::string> data;
    data.reserve(set.parts.size());
    for (const std::string& part : set.parts) data.push_back(rewrapped(part, 76));
    std::vector<std::string> recovery;
    recovery.reserve(whole.size());
    for (const std::string& text : whole) recovery.push_back(rewrapped(text, 13));
    const std::vector<bool> intact{true, true, true, true};
    // Two lost parts use up both streams of this set. Part 4 is the last one, with 611 characters,
    // so the rebuild also has to end it at the right length.
    const std::vector<int> lost{1, 4};
    for (std::size_t piece : {1U, 5U, 100U, 4096U}) {
        const Rebuilt result = rebuild(set, data, recovery, lost, intact, piece);
        ASSERT_TRUE(result.can_rebuild);
        EXPECT_TRUE(result.complete);
        // Compared with the parts as they were before wrapping, so a line break carried into a
        // rebuilt part would show.
        EXPECT_EQ(result.parts[0], set.parts[1]) << piece;
        EXPECT_EQ(result.parts[1], set.parts[4]) << piece;
    }
}

// A rebuild short of memory: the lost parts a few at a time, the same bytes.
TEST(Rebuilder, InPassesOfAFewLostParts) {
    // Eight recovery parts carry 8 * 2611 = 20888 parity bytes, which is five streams of 4000.
    // With one of them lost the guarantee is four, enough for the three lost data parts.
    const MadeSet set = make_set(9, 8, 4000, 3999, 13);
    const std::vector<std::string> recovery = encode(set, 4096);
    const std::vector<int> lost{0, 3, 8};
    ASSERT_GE(set.layout.guarantee(7), 3);
    const std::vector<bool> intact{true, true, false, true, true, true, true, true};
    for (std::size_t first = 0; first < lost.size(); ++first) {
        // Each pass is given the full list of lost parts, because those it doesn't make are still
        // missing as sources; first and the count of 1 choose the one to make.
        const Rebuilt one = rebuild(set, set.parts, recovery, lost, intact, 1000, first, 1);
        ASSERT_TRUE(one.can_rebuild);
        EXPECT_TRUE(one.complete);
        ASSERT_EQ(one.parts.size(), 1U);
        EXPECT_EQ(one.parts[0], set.parts[static_cast<std::size_t>(lost[first])]) << first;
    }
}

// Each source is taken once: a second taking, a lost part or a recovery part not counted
// intact is refused, and a source that came short leaves the rebuild incomplete.
TEST(Rebuilder, TakesEachIntactSourceOnceAndInFull) {
    const MadeSet set = make_set(5, 4, 2400, 600, 17);
    const std::vector<int> lost{2};
    const bool intact[] = {true, false, true, true};
    // Memory for one lost part at a time, the only one in this test.
    std::vector<std::uint8_t> memory(Rebuilder::memory_for(set.layout, 1));
    Rebuilder rebuilder(set.layout, lost, intact, memory);
    ASSERT_TRUE(rebuilder.can_rebuild());
    // Data part 2 is lost and 5 lies past the last index, 4; recovery part 1 is not intact and 4
    // lies past 3. A refused begin does no harm to the rebuilder, which then accepts data part 0.
    EXPECT_FALSE(rebuilder.begin_data(2));
    EXPECT_FALSE(rebuilder.begin_data(5));
    EXPECT_FALSE(rebuilder.begin_recovery(1));
    EXPECT_FALSE(rebuilder.begin_recovery(4));
    ASSERT_TRUE(rebuilder.begin_data(0));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(set.parts[0].data());
    // One character is held back, so the source ends short of the length the layout gives it.
    rebuilder.take(bytes, bytes + set.parts[0].size() - 1);
    EXPECT_FALSE(rebuilder.end_source());
    // A source that came short counts as used and can't be begun again, so this rebuilder stays
    // incomplete.
    EXPECT_FALSE(rebuilder.begin_data(0));
    EXPECT_FALSE(rebuilder.complete());
}

// A split codes its own parts, which hold no skipped byte, as they stand: the same parity as
// the scan gives from the parts re-wrapped, in pieces of any size, and after a part's first
// bytes went through the scan.
TEST(Encoder, CharactersAsTheyStandGiveTheParityOfTheScan) {
    const MadeSet set = make_set(5, 4, 2400, 611, 5);
    const int streams = set.layout.parity_streams();
    // Runs one encoder over the whole set, with feed deciding how the characters of a part go in.
    // The memory returned is what the encoder wrote its streams into, so comparing two of them
    // compares the streams together.
    const auto parity_of = [&](const auto& feed) {
        std::vector<std::uint8_t> memory(RecoveryEncoder::memory_for(set.layout, streams));
        RecoveryEncoder encoder(set.layout, 0, streams, memory);
        for (const std::string& part : set.parts) {
            feed(encoder, reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
            encoder.end_part();
        }
        EXPECT_EQ(encoder.finish(), RecoveryEncoder::Fault::none);
        return memory;
    };
    const std::vector<std::uint8_t> scanned =
        parity_of([](RecoveryEncoder& encoder, const std::uint8_t* at, std::size_t size) {
            const std::string text =
                rewrapped(std::string(reinterpret_cast<const char*>(at), size), 76);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            encoder.take(bytes, bytes + text.size());
        });
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{512}, std::size_t{2400}}) {
        const std::vector<std::uint8_t> direct =
            parity_of([piece](RecoveryEncoder& encoder, const std::uint8_t* at, std::size_t size) {
                for (std::size_t done = 0; done < size; done += piece) {
                    // take_characters skips nothing, so its input must hold no space or line
                    // break; text that may hold them has to go through take.
                    encoder.take_characters(at + done, at + std::min(size, done + piece));
                }
            });
        EXPECT_EQ(direct, scanned) << piece;
    }
    const std::vector<std::uint8_t> mixed =
        parity_of([](RecoveryEncoder& encoder, const std::uint8_t* at, std::size_t size) {
            // The shortest part has 611 characters, so each part goes through both calls, and
            // take_characters has to carry on at position 100 where take stopped.
            const std::size_t head = std::min<std::size_t>(size, 100);
            encoder.take(at, at + head);
            encoder.take_characters(at + head, at + size);
        });
    EXPECT_EQ(mixed, scanned);
}

TEST(Encoder, StreamsPerPassKeepWithinTheBudget) {
    const MadeSet set = make_set(100, 100, 200000, 1, 1);
    // 100 recovery parts carry 100 * 146699 = 14669900 parity bytes, which is 73 streams of
    // 200000.
    ASSERT_EQ(set.layout.parity_streams(), 73);
    // A stream costs as many bytes as a part has characters. A budget of 0 still gives one stream,
    // or the passes would get nowhere; 200000 * 5 + 199999 is one byte short of a sixth; and a
    // huge budget stops at the streams there are.
    EXPECT_EQ(RecoveryEncoder::streams_per_pass(set.layout, 0), 1);
    EXPECT_EQ(RecoveryEncoder::streams_per_pass(set.layout, 200000 * 5 + 199999), 5);
    EXPECT_EQ(RecoveryEncoder::streams_per_pass(set.layout, std::size_t{1} << 40), 73);
}

}  // namespace
}  // namespace textparts::recovery::testing
