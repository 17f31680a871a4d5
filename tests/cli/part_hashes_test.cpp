#include "cli/threads/part_hashes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/sha256.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

using cli::PartHashes;

std::string hex(const platform::Sha256::Digest& digest) {
    return platform::to_hex(digest);
}

Bytes bytes_of(const std::string& text, std::size_t from, std::size_t count) {
    const std::string_view piece = std::string_view(text).substr(from, count);
    return {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()};
}

std::string inline_digest(const std::string& text) {
    platform::Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return hex(hash.finish());
}

// Parts of these lengths, each given in pieces of `piece` bytes (the split's writer hands
// over blocks of 256 KiB; the hash's slots may be larger): every part's digest must be of
// its own bytes alone, whichever slot its first and last bytes share with its neighbours'.
struct PartsCase {
    const char* name;
    std::vector<std::size_t> lengths;
    std::size_t piece;
};

constexpr std::size_t kBlock = std::size_t{256} * 1024;

const PartsCase kCases[] = {
    {"one_short_part", {49}, kBlock},
    {"an_empty_part_between", {1000, 0, 1000}, kBlock},
    {"parts_ending_around_a_block", {kBlock - 1, kBlock, kBlock + 1, 1}, kBlock},
    {"parts_ending_around_four_blocks", {4 * kBlock - 1, 4 * kBlock + 1, 4 * kBlock}, kBlock},
    {"split_sized_parts_in_odd_pieces", {5000000, 5000000, 123457}, 99999},
    {"many_small_parts", std::vector<std::size_t>(150, 4099), 1000},
};

class Parts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(Parts, EachDigestIsOfItsPartAlone) {
    const PartsCase& given = GetParam();
    std::vector<std::string> parts;
    PartHashes hashes(given.lengths.size());
    for (std::size_t n = 0; n < given.lengths.size(); ++n) {
        parts.push_back(random_bytes(given.lengths[n], 40 + n));
        for (std::size_t at = 0; at < parts.back().size(); at += given.piece) {
            hashes.update(bytes_of(parts.back(), at, given.piece));
        }
        hashes.end_part();
    }
    const PartHashes::Digests digests = hashes.finish();
    ASSERT_EQ(digests.parts, parts.size());
    ASSERT_EQ(digests.kept.size(), parts.size());
    for (std::size_t n = 0; n < parts.size(); ++n) {
        EXPECT_EQ(hex(digests.kept[n]), inline_digest(parts[n])) << "part " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Parts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PartsCase>& param) {
                             return std::string(param.param.name);
                         });

// A set of more parts than planned keeps the digests planned for and counts the rest, so
// that the split can tell the parts were not those planned.
TEST(PartHashes, PartsPastThoseKeptAreCountedOnly) {
    const std::string first = random_bytes(300000, 50);
    const std::string second = random_bytes(200, 51);
    PartHashes hashes(1);
    hashes.update(bytes_of(first, 0, first.size()));
    hashes.end_part();
    hashes.update(bytes_of(second, 0, second.size()));
    hashes.end_part();
    hashes.end_part();
    const PartHashes::Digests digests = hashes.finish();
    EXPECT_EQ(digests.parts, 3U);
    ASSERT_EQ(digests.kept.size(), 1U);
    EXPECT_EQ(hex(digests.kept[0]), inline_digest(first));
}

// A split that fails or is interrupted drops its hashes with the slots full and the thread
// busy: the destructor must stop the thread, not wait for bytes that never come.
TEST(PartHashes, DroppedHashesStopTheirThread) {
    const std::string text = random_bytes(40 * kBlock, 52);
    for (const std::size_t given : {std::size_t{0}, std::size_t{1}, kBlock, text.size()}) {
        std::promise<void> dropped;
        std::future<void> done = dropped.get_future();
        std::thread([&text, given, dropped = std::move(dropped)]() mutable {
            {
                PartHashes hashes(2);
                hashes.update(bytes_of(text, 0, given));
                hashes.end_part();
            }
            dropped.set_value();
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "hashes given " << given << " bytes and dropped did not stop";
    }
}

}  // namespace
}  // namespace textparts::test
