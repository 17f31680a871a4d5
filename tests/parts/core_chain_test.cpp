#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "codec/encoder_driver.hpp"
#include "common/core_driving.hpp"
#include "parts/squeezer_driver.hpp"
#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"

namespace textparts {
namespace {

// The encoder feeds the squeezer through FeedSink, with no work file between them: the parts
// and their writes are those of encoding the whole input first and squeezing the text.
TEST(CoreChain, EncoderFeedsTheSqueezerInMemory) {
    using Fill = void (*)(std::uint8_t*, std::size_t, std::uint64_t);
    struct Case {
        Fill fill;
        std::size_t length;
        std::int32_t part_size;
        std::size_t piece;
    };
    const Case kCases[] = {
        {&testdata::fill_random, 0, 1000, test::kWhole},
        {&testdata::fill_random, 450001, 30000, 200000},
        {&testdata::fill_long_runs, 700000, 4999, 65537},
        {&testdata::fill_prose, 200003, 100000, 4093},
        {&testdata::fill_flat_areas, 1000, 7, 1},
    };
    constexpr std::int64_t kHeaderLength = 20;
    constexpr std::int32_t kPartLimit = 999;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", part size " << c.part_size);
        std::string input(c.length, '\0');
        c.fill(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), c.length);
        const test::Written packed = test::encode(input, c.piece);
        const test::Squeezed expected =
            test::squeeze(packed.bytes, c.part_size, kPartLimit, kHeaderLength);

        // One buffer per core: the squeezer takes the encoder's as its input.
        const auto packed_out = std::make_unique<OutBuffer>();
        const auto parts_out = std::make_unique<OutBuffer>();
        test::Squeezed chained{{std::string()}, {}, false};
        test::PartRecorder parts{chained};
        SqueezerDriver squeezer(c.part_size, kPartLimit, kHeaderLength, *parts_out, parts);
        FeedSink<SqueezerDriver<test::PartRecorder>> feed(squeezer);
        EncoderDriver encoder(*packed_out, feed);
        PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(),
                           c.piece);
        ASSERT_EQ(encoder.drive(source), EncoderDriver<decltype(feed)>::End::ok);
        ASSERT_EQ(squeezer.finish(), SqueezerDriver<test::PartRecorder>::End::ended);
        EXPECT_EQ(chained, expected);
    }
}

}  // namespace
}  // namespace textparts
