#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "codec/encoder_driver.hpp"
#include "common/core_driving.hpp"
#include "parts/squeezer_driver.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/split_mix.hpp"

namespace textparts {
namespace {

// Keeps the parts and the size of every write, as test::squeeze does.
struct PartsSink {
    test::Squeezed squeezed{{std::string()}, {}, false};

    bool write(OutBuffer& out) {
        if (out.held == 0) return true;
        squeezed.writes.push_back(static_cast<std::size_t>(out.held));
        return write_bytes(out.data.data(), static_cast<std::size_t>(std::exchange(out.held, 0)));
    }
    bool next_part(std::int64_t /*index*/) {
        squeezed.parts.emplace_back();
        return true;
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        squeezed.parts.back().append(reinterpret_cast<const char*>(data), count);
        return true;
    }
};

std::string input_of(std::size_t length, std::uint64_t seed, std::size_t runs_every) {
    test::SplitMix64 random(seed);
    std::string input(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        const bool repeat = i > 0 && runs_every > 0 && random.below(runs_every) == 0;
        input[i] = repeat ? input[i - 1] : static_cast<char>(random.byte());
    }
    return input;
}

// The encoder feeds the squeezer through FeedSink, with no work file between them: the parts
// and their writes are those of encoding the whole input first and squeezing the text.
TEST(CoreChain, EncoderFeedsTheSqueezerInMemory) {
    struct Case {
        std::size_t length;
        std::size_t runs_every;  // 0: no runs beyond chance
        std::int32_t part_size;
        std::size_t piece;
    };
    constexpr Case kCases[] = {
        {0, 0, 1000, test::kWhole},
        {450001, 0, 30000, 200000},
        {300000, 2, 4999, 65537},
        {200003, 1, 100000, 4093},
        {1000, 3, 7, 1},
    };
    constexpr std::int64_t kHeaderLength = 20;
    constexpr std::int32_t kPartLimit = 999;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", part size " << c.part_size);
        const std::string input = input_of(c.length, c.length + c.runs_every, c.runs_every);
        const test::Written packed = test::encode(input, c.piece);
        const test::Squeezed expected =
            test::squeeze(packed.bytes, c.part_size, kPartLimit, kHeaderLength);

        // One buffer per core: the squeezer takes the encoder's as its input.
        const auto packed_out = std::make_unique<OutBuffer>();
        const auto parts_out = std::make_unique<OutBuffer>();
        PartsSink parts;
        SqueezerDriver squeezer(c.part_size, kPartLimit, kHeaderLength, *parts_out, parts);
        FeedSink<SqueezerDriver<PartsSink>> feed(squeezer);
        EncoderDriver encoder(*packed_out, feed);
        PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(),
                           c.piece);
        ASSERT_EQ(encoder.drive(source), EncoderDriver<decltype(feed)>::End::ok);
        ASSERT_EQ(squeezer.finish(), SqueezerDriver<PartsSink>::End::ended);
        EXPECT_EQ(parts.squeezed, expected);
    }
}

}  // namespace
}  // namespace textparts
