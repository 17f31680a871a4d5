/*
 * Tests how a recovery set is laid out from its shape, and how the encoder holds its input to that
 * layout. A RecoveryShape goes through check for a fault and through make for a layout; the layout
 * gives the parity lengths, the number of streams and the guarantee, and sizes the memory the
 * encoder writes into. An encoder is used in one order: take and end_part for each data part, then
 * finish, and only then the streams.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/packed_text.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {
namespace {

// Checks the bound from both sides: the room itself has to fit, and one byte more must not. For a
// size of 1000 the room is (3 * 1000 - 15) / 4 = 746 bytes.
TEST(PayloadRoom, IsTheMostWhosePackedTextFitsBehindTheMagic) {
    for (std::uint32_t size = 9; size < 3000; ++size) {
        const auto room = static_cast<std::int64_t>(RecoveryLayout::payload_room(size));
        EXPECT_LE(4 + packed::longest_text_for(room), size) << size;
        EXPECT_GT(4 + packed::longest_text_for(room + 1), size) << size;
    }
}

// The values of shape stand for the data parts, the recovery parts, the part size, the last part's
// length and the manifest's length. The manifest grows by 32 bytes, one SHA-256, with each data
// part: 123 bytes for one part, 251 for five, 3291 for 100.
struct ShapeCase {
    RecoveryShape shape;
    LayoutFault fault;
};

class LayoutCheck : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LayoutCheck, RefusesWhatCantBeLaidOut) {
    EXPECT_EQ(RecoveryLayout::check(GetParam().shape), GetParam().fault);
    // make has to agree with check, so that a caller who goes straight to make gets no layout from
    // a bad shape.
    EXPECT_EQ(RecoveryLayout::make(GetParam().shape).has_value(),
              GetParam().fault == LayoutFault::none);
}

// The rows sit on both sides of the limits: 100 data parts pass and 101 don't, and a part size of
// 48 is refused as such while 49 gets as far as no_room. A single recovery part of 5,000,000
// characters carries 3,746,699 parity bytes, short of the 5,000,000 one stream takes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LayoutCheck,
    ::testing::Values(ShapeCase{{5, 2, 2000, 1999, 251}, LayoutFault::none},
                      ShapeCase{{0, 2, 2000, 1999, 251}, LayoutFault::data_parts},
                      ShapeCase{{101, 2, 2000, 1999, 251}, LayoutFault::data_parts},
                      ShapeCase{{5, 0, 2000, 1999, 251}, LayoutFault::recovery_parts},
                      ShapeCase{{5, 101, 2000, 1999, 251}, LayoutFault::recovery_parts},
                      ShapeCase{{5, 2, 48, 10, 251}, LayoutFault::part_size},
                      ShapeCase{{5, 2, 2000, 0, 251}, LayoutFault::last_part_length},
                      ShapeCase{{5, 2, 2000, 2001, 251}, LayoutFault::last_part_length},
                      // 49 characters hold 33 payload bytes: no room beside any manifest.
                      ShapeCase{{1, 2, 49, 49, 123}, LayoutFault::no_room},
                      // One recovery part never carries a whole stream.
                      ShapeCase{{100, 1, 5000000, 1, 3291}, LayoutFault::too_few_bytes},
                      // Two parts of 1,000 characters carry 978 parity bytes, not 1,000.
                      ShapeCase{{5, 2, 1000, 999, 251}, LayoutFault::too_few_bytes},
                      // 100 parts and 100 recovery parts of 5,000,000: P = 74, within 255.
                      ShapeCase{{100, 100, 5000000, 1, 3291}, LayoutFault::none},
                      // 73 parity streams beside 100 data parts: 173 symbols a codeword.
                      ShapeCase{{100, 100, 200000, 1, 3291}, LayoutFault::none}));

TEST(Layout, EachRecoveryPartHoldsAtMostOneSymbolOfACodeword) {
    for (const RecoveryShape& shape :
         {RecoveryShape{5, 2, 2000, 1999, 251}, RecoveryShape{100, 10, 30000, 1, 3291},
          RecoveryShape{100, 100, 5000000, 1, 3291}, RecoveryShape{3, 7, 2000, 2000, 187}}) {
        const auto layout = RecoveryLayout::make(shape);
        ASSERT_TRUE(layout);
        EXPECT_LT(layout->stride(), shape.part_size);
        std::uint64_t total = 0;
        for (int r = 0; r < shape.recovery_parts; ++r) {
            EXPECT_GE(layout->parity_length(r), 1U);
            EXPECT_LE(layout->payload_length(r), RecoveryLayout::payload_room(shape.part_size));
            total += layout->parity_length(r);
        }
        // The shares of the recovery parts add up to the whole parity, with no byte left over or
        // counted twice.
        EXPECT_EQ(total, layout->parity_total());
        // With no recovery part lost the guarantee is the full number of streams, one lost data
        // part for each.
        EXPECT_EQ(layout->guarantee(shape.recovery_parts), layout->parity_streams());
    }
}

// The encoder takes exactly the characters the layout gives each part.
TEST(Encoder, RefusesPartsOfTheWrongLength) {
    // The last part has 100 characters, so the third part is held to another length than the first
    // two.
    const auto layout = RecoveryLayout::make({3, 2, 2000, 100, 187});
    ASSERT_TRUE(layout);
    const std::string full(2000, 'a');
    const std::string last(100, 'b');
    struct Case {
        std::vector<std::string> parts;
        RecoveryEncoder::Fault fault;
    };
    // The second row passes because spaces and line breaks are skipped and don't count towards a
    // part's length.
    const std::vector<Case> cases{
        {{full, full, last}, RecoveryEncoder::Fault::none},
        {{full, full + " \r\n", "\r\n" + last}, RecoveryEncoder::Fault::none},
        {{full + "a", full, last}, RecoveryEncoder::Fault::part_too_long},
        {{full, full, last + "b"}, RecoveryEncoder::Fault::part_too_long},
        {{full.substr(1), full, last}, RecoveryEncoder::Fault::part_too_short},
        {{full, full}, RecoveryEncoder::Fault::too_few_parts},
        {{full, full, last, "c"}, RecoveryEncoder::Fault::too_many_parts},
    };
    for (const Case& c : cases) {
        // The encoder writes into memory its caller owns, so the buffer is declared first and
        // outlives it.
        std::vector<std::uint8_t> parity(RecoveryEncoder::memory_for(*layout, 1));
        auto encoder = std::make_unique<RecoveryEncoder>(*layout, 0, 1, parity);
        for (const std::string& part : c.parts) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data());
            encoder->take(bytes, bytes + part.size());
            encoder->end_part();
        }
        // A fault in an early part is still the answer after later parts went in correctly, so a
        // caller may feed everything and ask once at the end.
        EXPECT_EQ(encoder->finish(), c.fault) << c.parts.size();
    }
}

// A caller short of memory makes the streams in several passes: the same bytes.
TEST(Encoder, StreamsInPassesAreTheStreamsAtOnce) {
    // Gives six streams: a recovery part carries (3 * 3000 - 15) / 4 - 220 - 6 = 2020 parity
    // bytes, and 9 * 2020 / 3000 rounds down to 6.
    const auto layout = RecoveryLayout::make({4, 9, 3000, 2999, 220});
    ASSERT_TRUE(layout);
    ASSERT_GE(layout->parity_streams(), 3);
    std::vector<std::string> parts{std::string(3000, '0'), std::string(3000, '7'),
                                   std::string(3000, '>'), std::string(2999, 'E')};
    // Varies one part along its length, so that a character coded at the wrong position can show
    // in the parity.
    for (std::size_t i = 0; i < parts[1].size(); i += 3) parts[1][i] = 'x';
    // Each run feeds the whole input again and makes the streams from first up to first + count -
    // 1. stream takes a stream's number in the full set, not its place within the pass.
    auto run = [&](int first, int count) {
        std::vector<std::uint8_t> parity(RecoveryEncoder::memory_for(*layout, count));
        auto encoder = std::make_unique<RecoveryEncoder>(*layout, first, count, parity);
        for (const std::string& part : parts) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data());
            encoder->take(bytes, bytes + part.size());
            encoder->end_part();
        }
        EXPECT_EQ(encoder->finish(), RecoveryEncoder::Fault::none);
        std::vector<std::vector<std::uint8_t>> streams;
        for (int s = first; s < first + count; ++s) {
            const auto bytes = encoder->stream(s);
            // Copied out, since the parity memory is gone once run returns.
            streams.emplace_back(bytes.begin(), bytes.end());
        }
        return streams;
    };
    const auto all = run(0, layout->parity_streams());
    for (int s = 0; s < layout->parity_streams(); ++s) {
        EXPECT_EQ(run(s, 1).front(), all[static_cast<std::size_t>(s)]) << s;
    }
    // Were the streams alike, a pass that made the wrong one would go unnoticed in the loop above.
    EXPECT_NE(all[0], all[1]);
}

}  // namespace
}  // namespace textparts::recovery
