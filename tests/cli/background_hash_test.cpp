#include "cli/threads/background_hash.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "platform/sha256.hpp"
#include "tests/support/feedings.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

using cli::BackgroundHash;

std::string hex(const platform::Sha256::Digest& digest) {
    return platform::to_hex(digest);
}

Bytes bytes_of(const std::string& text, std::size_t from = 0,
               std::size_t count = std::string::npos) {
    const std::string_view piece = std::string_view(text).substr(from, count);
    return {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()};
}

std::string inline_digest(const std::string& text) {
    platform::Sha256 hash;
    const Bytes all = bytes_of(text);
    hash.update(all.data(), all.size());
    return hex(hash.finish());
}

TEST(BackgroundHash, GivesTheDigestsOfTheStandard) {
    BackgroundHash empty;
    EXPECT_EQ(hex(empty.finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    BackgroundHash abc;
    abc.update(bytes_of("abc"));
    EXPECT_EQ(hex(abc.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The hash's slots are 128 KiB and it has four; pieces that end just before, on and
// just after a slot's end, and more than all the slots at once, must all come through in
// order.
constexpr std::size_t kSlot = std::size_t{128} * 1024;
constexpr std::size_t kRing = 4 * kSlot;

const Feeding kFeedings[] = {
    {"one_byte", 1, {1}},
    {"one_slot_less_one", kSlot - 1, {kSlot - 1}},
    {"one_slot", kSlot, {kSlot}},
    {"one_slot_and_one", kSlot + 1, {kSlot + 1}},
    {"decoder_writes", 3000000, {200000}},
    {"odd_pieces_across_slots", 2500000, {1, 7, 65535, 131073, 99999}},
    {"byte_by_byte_then_more_than_the_ring", 2 * kRing + 5, {1, 1, 1, kRing + 1}},
    {"the_ring_twice_over_at_once", 2 * kRing + 3, {2 * kRing + 3}},
};

class Feedings : public ::testing::TestWithParam<Feeding> {};

TEST_P(Feedings, GiveTheDigestOfAllBytesInOrder) {
    const Feeding& feeding = GetParam();
    const std::string text = random_bytes(feeding.total, 31);
    BackgroundHash hash;
    feed_in_pieces(text, feeding, [&](Bytes piece) {
        hash.update(piece);
        return true;
    });
    EXPECT_EQ(hex(hash.finish()), inline_digest(text));
}

INSTANTIATE_TEST_SUITE_P(Pieces, Feedings, ::testing::ValuesIn(kFeedings),
                         feeding_name<::testing::TestParamInfo<Feeding>>);

// A join that fails or is interrupted drops its hash with the ring full and the thread
// busy: the destructor must stop the thread, not wait for bytes that never come.
TEST(BackgroundHash, AnAbandonedHashStopsItsThread) {
    const std::string text = random_bytes(4 * kRing, 32);
    for (const std::size_t given : {std::size_t{0}, std::size_t{1}, kSlot, text.size()}) {
        std::promise<void> dropped;
        std::future<void> done = dropped.get_future();
        std::thread([&text, given, dropped = std::move(dropped)]() mutable {
            {
                BackgroundHash hash;
                hash.update(bytes_of(text, 0, given));
            }
            dropped.set_value();
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a hash given " << given << " bytes and dropped did not stop";
    }
}

// Hashes side by side, as a join of several sets in one run makes them one after another.
TEST(BackgroundHash, HashesDoNotShareState) {
    const std::string first = random_bytes(1000000, 33);
    const std::string second = random_bytes(1000000, 34);
    BackgroundHash a;
    BackgroundHash b;
    for (std::size_t at = 0; at < first.size(); at += 200000) {
        a.update(bytes_of(first, at, 200000));
        b.update(bytes_of(second, at, 200000));
    }
    EXPECT_EQ(hex(b.finish()), inline_digest(second));
    EXPECT_EQ(hex(a.finish()), inline_digest(first));
}

}  // namespace
}  // namespace textparts::test
