/*
 * Splits an in-memory string into parts by feeding it whole to an encoder, then feeding the packed
 * text whole to a squeezer. Two small sinks collect the results in strings, and gtest expectations
 * record a refused step while the function still returns the parts gathered so far.
 */
#include "tests/support/set_streams.hpp"

#include <gtest/gtest.h>

#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "sets/core_streams.hpp"

namespace textparts::test {

namespace {

Bytes bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Recorded : PartSink {
    // One empty part exists from the start, so the header can go in before the first cut.
    std::vector<std::string> parts{1};
    bool write(Bytes bytes) override {
        parts.back().append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    bool next_part() override {
        parts.emplace_back();
        return true;
    }
};

struct Text : ByteSink {
    std::string bytes;
    bool write(Bytes more) override {
        bytes.append(reinterpret_cast<const char*>(more.data()), more.size());
        return true;
    }
};

}  // namespace

std::vector<std::string> split_through_streams(const std::string& input, std::int32_t part_size) {
    Text packed;
    EncodeStream encoder(packed);
    EXPECT_TRUE(encoder.feed(bytes_of(input)));
    EXPECT_TRUE(encoder.finish());
    const HeaderBytes header = make_header("0000", NameText("walk_dat"));
    Recorded recorded;
    EXPECT_TRUE(recorded.write(Bytes(header.bytes.data(), header.length)));
    // The header's length is passed along because those bytes already stand in the first part.
    SqueezeStream squeezer(part_size, part_format::kMaxParts,
                           static_cast<std::int64_t>(header.length), recorded);
    EXPECT_EQ(squeezer.feed(bytes_of(packed.bytes)), SplitOutcome::ok);
    EXPECT_EQ(squeezer.finish(), SplitOutcome::ok);
    return recorded.parts;
}

}  // namespace textparts::test
