#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Where the encoder stood at each of its writes, with the squeezer that took the write.
struct Resume {
    PackedEncoder encoder;
    PairSqueezer squeezer;
    std::size_t next_input;  // from the input's start
};

template <typename Squeezer>
struct ResumeTaker {
    Squeezer& squeezer;
    std::function<std::optional<Resume>()> where;  // once the encoder's driver is there
    std::vector<Resume> taken;

    bool write(OutBuffer& text) {
        squeezer.take(text.data.data(), text.data.data() + text.held);
        text.held = 0;
        if (const std::optional<Resume> point = where()) taken.push_back(*point);
        return !squeezer.failed();
    }
};

// Random bytes with a run of 3 to 60 equal bytes every 211, so that writes and cuts fall
// inside runs too.
void random_with_runs(std::uint8_t* at, std::size_t length, std::uint64_t seed) {
    testdata::fill_random(at, length, seed);
    for (std::size_t i = 0; i + 60 < length; i += 211) std::memset(at + i, at[i], 3 + i % 58);
}

// A chain built from the cores as they stood at any write, fed the input from there on,
// writes the rest of the part the squeezer was in and then every later part as the whole
// chain wrote it: a part can be made again without its predecessors.
TEST(CoreChain, GoesOnFromWhereTheEncoderStoodAtAnyWrite) {
    struct Case {
        void (*fill)(std::uint8_t*, std::size_t, std::uint64_t);
        std::size_t length;
        std::int32_t part_size;
        std::size_t piece;
    };
    const Case kCases[] = {
        {&testdata::fill_random, 2000003, 300000, 200000},
        {&testdata::fill_prose, 3000000, 150001, 65537},
        {&random_with_runs, 3000000, 99999, 300007},
    };
    constexpr std::int64_t kHeaderLength = 20;
    constexpr std::int32_t kPartLimit = 99;
    using Squeezer = SqueezerDriver<test::PartRecorder>;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", part size " << c.part_size);
        std::string input(c.length, '\0');
        c.fill(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), c.length);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
        const auto packed_out = std::make_unique<OutBuffer>();
        const auto parts_out = std::make_unique<OutBuffer>();

        test::Squeezed whole{{std::string()}, {}, false};
        test::PartRecorder whole_parts{whole};
        Squeezer squeezer(c.part_size, kPartLimit, kHeaderLength, *parts_out, whole_parts);
        ResumeTaker<Squeezer> taker{squeezer, {}, {}};
        EncoderDriver encoder(*packed_out, taker);
        // Not while the encoder finishes: there is no input left to go on from.
        taker.where = [&]() -> std::optional<Resume> {
            if (encoder.next_input() == nullptr) return std::nullopt;
            return Resume{encoder.encoder(), squeezer.squeezer(),
                          static_cast<std::size_t>(encoder.next_input() - bytes)};
        };
        PieceSource source(bytes, input.size(), c.piece);
        ASSERT_EQ(encoder.drive(source), EncoderDriver<ResumeTaker<Squeezer>>::End::ok);
        ASSERT_EQ(squeezer.finish(), Squeezer::End::ended);
        ASSERT_GT(whole.parts.size(), 3U);
        ASSERT_GT(taker.taken.size(), 5U);

        for (std::size_t t = 0; t < taker.taken.size(); t += 2) {
            SCOPED_TRACE(testing::Message() << "write " << t);
            const Resume& from = taker.taken[t];
            const auto in_part = static_cast<std::size_t>(from.squeezer.part_index());
            packed_out->held = 0;
            parts_out->held = 0;
            test::Squeezed rest{{std::string()}, {}, false};
            test::PartRecorder rest_parts{rest};
            Squeezer resumed_squeezer(*parts_out, rest_parts, from.squeezer);
            FeedSink<Squeezer> feed(resumed_squeezer);
            EncoderDriver resumed(*packed_out, feed, from.encoder);
            PieceSource tail(bytes + from.next_input, input.size() - from.next_input, 70001);
            ASSERT_EQ(resumed.drive(tail), EncoderDriver<FeedSink<Squeezer>>::End::ok);
            ASSERT_EQ(resumed_squeezer.finish(), Squeezer::End::ended);

            ASSERT_EQ(rest.parts.size(), whole.parts.size() - in_part);
            EXPECT_TRUE(whole.parts[in_part].ends_with(rest.parts[0]));
            for (std::size_t p = 1; p < rest.parts.size(); ++p) {
                EXPECT_EQ(rest.parts[p], whole.parts[in_part + p]) << "part " << in_part + p;
            }
        }
    }
}

}  // namespace
}  // namespace textparts
