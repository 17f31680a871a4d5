// The join's writing thread: the bytes handed over reach the file whole and in order, a
// failed write stops the decoder that hands them over, and a join given up ends the thread.

#include "cli/threads/background_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <thread>

#include "common/chunk.hpp"
#include "tests/support/feedings.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

using cli::BackgroundWriter;

Bytes bytes_of(const std::string& text, std::size_t from = 0,
               std::size_t count = std::string::npos) {
    const std::string_view piece = std::string_view(text).substr(from, count);
    return {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()};
}

// Keeps what it is given; fails the write numbered `fail_at` (counted from 1), if set, and
// counts every write it is asked for, the failed one too.
class RecordedFile : public ByteSink {
  public:
    explicit RecordedFile(int fail_at = 0) : fail_at_(fail_at) {}
    bool write(Bytes bytes) override {
        if (++calls == fail_at_) return false;
        kept.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    std::string kept;
    int calls = 0;

  private:
    int fail_at_;
};

constexpr auto kSlot = static_cast<std::size_t>(kChunkSize);
constexpr std::size_t kBlock = cli::kWriteBlock;

// The decoder writes a chunk at a time, which the writer gathers into larger blocks: writes
// that end before, on and after a block's end, and more at once than all the blocks hold.
const Feeding kFeedings[] = {
    {"nothing", 0, {1}},
    {"one_byte", 1, {1}},
    {"one_slot", kSlot, {kSlot}},
    {"one_block", kBlock, {kBlock}},
    {"blocks_a_byte_short_and_over", 8 * kBlock, {kBlock - 1, kBlock + 1, 1}},
    {"decoder_writes_and_a_short_last", 30 * kSlot + 17, {kSlot}},
    {"a_slot_and_one_each", 12 * (kSlot + 1), {kSlot + 1}},
    {"odd_pieces_across_slots", 3000000, {1, 7, 65535, kSlot - 1, kSlot + 1, 2 * kSlot + 3}},
    {"more_than_every_slot_at_once", 9 * kSlot + 5, {9 * kSlot + 5}},
};

class WriterFeedings : public ::testing::TestWithParam<Feeding> {};

TEST_P(WriterFeedings, WriteEveryByteInOrder) {
    const Feeding& feeding = GetParam();
    const std::string text = random_bytes(feeding.total, 51);
    RecordedFile file;
    {
        BackgroundWriter writer(file);
        ASSERT_TRUE(
            feed_in_pieces(text, feeding, [&](Bytes piece) { return writer.write(piece); }));
        ASSERT_TRUE(writer.finish());
    }
    EXPECT_TRUE(file.kept == text) << "kept " << file.kept.size() << " of " << text.size();
}

INSTANTIATE_TEST_SUITE_P(Pieces, WriterFeedings, ::testing::ValuesIn(kFeedings),
                         feeding_name<::testing::TestParamInfo<Feeding>>);

// A full disk: the write that fails is the file's last (the sink is written a block at a
// time), the writer refuses what comes after, and finish() says so even when every write()
// was taken before the failure came.
TEST(BackgroundWriter, AFailedWriteStopsTheSenderAndIsReported) {
    struct Failure {
        int fail_at;
        int writes;  // chunk-sized writes offered
    };
    constexpr Failure kFailures[] = {{1, 40}, {2, 40}, {10, 40}, {3, 3}};
    for (const Failure failure : kFailures) {
        SCOPED_TRACE("failing write " + std::to_string(failure.fail_at) + " of " +
                     std::to_string(failure.writes));
        const auto slots = [](int count) { return static_cast<std::size_t>(count) * kSlot; };
        const std::string text = random_bytes(slots(failure.writes), 52);
        RecordedFile file(failure.fail_at);
        BackgroundWriter writer(file);
        int taken = 0;
        while (taken < failure.writes && writer.write(bytes_of(text, slots(taken), kSlot))) {
            ++taken;
        }
        if (failure.writes > failure.fail_at) {
            EXPECT_LT(taken, failure.writes) << "the sender was never stopped";
        }
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(file.calls, failure.fail_at);
        EXPECT_TRUE(file.kept ==
                    text.substr(0, static_cast<std::size_t>(failure.fail_at - 1) * kBlock));
    }
}

// A join that fails elsewhere or is interrupted drops its writer unfinished: the destructor
// must end the thread whether it waits for bytes, is busy with them or has given up.
TEST(BackgroundWriter, AWriterDroppedUnfinishedEndsItsThread) {
    struct Drop {
        const char* name;
        std::size_t given;
        int fail_at;
    };
    constexpr Drop kDrops[] = {
        {"nothing given", 0, 0},
        {"one byte given", 1, 0},
        {"more than every slot given", 9 * kSlot, 0},
        {"after a failed write", 9 * kSlot, 2},
    };
    for (const Drop drop : kDrops) {
        const std::string text = random_bytes(drop.given, 53);
        std::promise<std::string> kept;
        std::future<std::string> done = kept.get_future();
        std::thread([text, drop, kept = std::move(kept)]() mutable {
            RecordedFile file(drop.fail_at);
            {
                BackgroundWriter writer(file);
                for (std::size_t at = 0; at < text.size(); at += kSlot) {
                    if (!writer.write(bytes_of(text, at, kSlot))) break;
                }
            }
            kept.set_value(file.kept);
        }).detach();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a writer dropped " << drop.name << " did not stop";
        // Whatever it wrote before it stopped is where it belongs.
        EXPECT_TRUE(text.starts_with(done.get())) << drop.name;
    }
}

}  // namespace
}  // namespace textparts::test
