// The one queue between tparts' threads, under real threads: slots arrive in order and whole,
// the sender never runs more than the slots ahead, and closing, stopping and failing reach
// the other side without a chunk lost or a wait left hanging.

#include "cli/threads/relay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace textparts::cli {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kSmall = 16;

// Each slot carries its number in every byte, so that a slot overwritten before it was
// given back shows.
void fill(Relay<kSmall>::Slot& slot, std::int32_t number) {
    slot.bytes.fill(static_cast<std::uint8_t>(number));
    slot.length = number % static_cast<std::int32_t>(kSmall) + 1;
}

struct Pace {
    const char* name;
    std::uint32_t slots;
    int sender_pause_every;    // slots between the sender's pauses, 0 for none
    int receiver_pause_every;  // the same for the receiver
};

constexpr Pace kPaces[] = {
    {"one_slot", 1, 0, 0},
    {"two_slots_slow_receiver", 2, 0, 7},
    {"three_slots_slow_sender", 3, 5, 0},
    {"eight_slots_both_pausing", 8, 11, 13},
};

class Paces : public ::testing::TestWithParam<Pace> {};

TEST_P(Paces, EverySlotArrivesWholeAndInOrder) {
    const Pace& pace = GetParam();
    constexpr std::int32_t kCount = 3000;
    Relay<kSmall> relay(pace.slots);
    std::vector<std::int32_t> seen;
    bool whole = true;
    std::thread receiver([&] {
        while (const Relay<kSmall>::Slot* slot = relay.received()) {
            const auto number = static_cast<std::int32_t>(seen.size()) + 1;
            for (const std::uint8_t byte : slot->bytes) {
                whole = whole && byte == static_cast<std::uint8_t>(number);
            }
            seen.push_back(slot->length);
            if (pace.receiver_pause_every > 0 && number % pace.receiver_pause_every == 0) {
                std::this_thread::sleep_for(50us);
            }
            relay.done();
        }
    });
    for (std::int32_t number = 1; number <= kCount; ++number) {
        Relay<kSmall>::Slot* slot = relay.vacant();
        ASSERT_NE(slot, nullptr);
        fill(*slot, number);
        relay.send();
        if (pace.sender_pause_every > 0 && number % pace.sender_pause_every == 0) {
            std::this_thread::sleep_for(50us);
        }
    }
    relay.close();
    receiver.join();
    EXPECT_TRUE(whole);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    for (std::int32_t number = 1; number <= kCount; ++number) {
        ASSERT_EQ(seen[static_cast<std::size_t>(number) - 1],
                  number % static_cast<std::int32_t>(kSmall) + 1)
            << "slot " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, Paces, ::testing::ValuesIn(kPaces),
                         [](const ::testing::TestParamInfo<Pace>& pace) {
                             return std::string(pace.param.name);
                         });

TEST(Relay, TheSenderWaitsOnceEverySlotIsTaken) {
    Relay<kSmall> relay(4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(relay.vacant(), nullptr);
        relay.send();
    }
    auto fifth = std::async(std::launch::async, [&] { return relay.vacant() != nullptr; });
    EXPECT_EQ(fifth.wait_for(100ms), std::future_status::timeout);
    // One slot given back is not yet room enough to wake the sender; half of them are.
    ASSERT_NE(relay.received(), nullptr);
    relay.done();
    EXPECT_EQ(fifth.wait_for(100ms), std::future_status::timeout);
    ASSERT_NE(relay.received(), nullptr);
    relay.done();
    ASSERT_EQ(fifth.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(fifth.get());
}

// At the end fewer slots than the receiver waits for may be on their way: close() must
// deliver them, whether the receiver waits already or comes later.
TEST(Relay, CloseDeliversEverySlotSentBeforeIt) {
    for (const bool receiver_first : {true, false}) {
        Relay<kSmall> relay(8);
        std::promise<void> started;
        std::vector<std::int32_t> seen;
        std::thread receiver([&] {
            started.set_value();
            while (const Relay<kSmall>::Slot* slot = relay.received()) {
                seen.push_back(slot->length);
                relay.done();
            }
        });
        if (receiver_first) {
            started.get_future().wait();
            std::this_thread::sleep_for(20ms);
        }
        for (std::int32_t length = 1; length <= 3; ++length) {
            Relay<kSmall>::Slot* slot = relay.vacant();
            ASSERT_NE(slot, nullptr);
            slot->length = length;
            relay.send();
        }
        relay.close();
        receiver.join();
        EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}))
            << "receiver first: " << receiver_first;
    }
}

TEST(Relay, StopLetsGoOfEitherWait) {
    Relay<kSmall> full(2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(full.vacant(), nullptr);
        full.send();
    }
    auto sender = std::async(std::launch::async, [&] { return full.vacant(); });
    std::this_thread::sleep_for(20ms);
    full.stop();
    ASSERT_EQ(sender.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(sender.get(), nullptr);
    EXPECT_TRUE(full.stopped());
    EXPECT_EQ(full.failure(), nullptr);

    // A stop drops what was sent and not received: the receiver stops at once.
    Relay<kSmall> waiting(2);
    ASSERT_NE(waiting.vacant(), nullptr);
    waiting.send();
    waiting.stop();
    EXPECT_EQ(waiting.received(), nullptr);

    Relay<kSmall> empty(2);
    auto receiver = std::async(std::launch::async, [&] { return empty.received(); });
    std::this_thread::sleep_for(20ms);
    empty.stop();
    ASSERT_EQ(receiver.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(receiver.get(), nullptr);
}

TEST(Relay, AFailureReachesTheOtherSideAndTheFirstOneStays) {
    Relay<kSmall> relay(2);
    std::thread receiver([&] {
        if (relay.received() == nullptr) return;
        relay.fail(std::make_exception_ptr(std::runtime_error("disk on fire")));
        relay.fail(std::make_exception_ptr(std::runtime_error("later")));
    });
    bool let_go = false;
    for (int i = 0; i < 100 && !let_go; ++i) {
        Relay<kSmall>::Slot* slot = relay.vacant();
        let_go = slot == nullptr;
        if (!let_go) relay.send();
    }
    receiver.join();
    EXPECT_TRUE(let_go);
    ASSERT_NE(relay.failure(), nullptr);
    try {
        std::rethrow_exception(relay.failure());
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk on fire");
    }
}

// What a receiver made of the sender's slots: bytes, with '|' for each part break.
std::string received_text(Relay<kSmall>& relay, std::vector<std::size_t>* lengths = nullptr) {
    std::string text;
    while (const Relay<kSmall>::Slot* slot = relay.received()) {
        if (slot->part_break) {
            text += '|';
        } else {
            text.append(reinterpret_cast<const char*>(slot->bytes.data()),
                        static_cast<std::size_t>(slot->length));
            if (lengths != nullptr) lengths->push_back(static_cast<std::size_t>(slot->length));
        }
        relay.done();
    }
    return text;
}

const std::uint8_t* data_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(RelaySender, GatheredSentAndReadBytesKeepTheirOrder) {
    Relay<kSmall> relay(3);
    std::vector<std::size_t> lengths;
    std::string text;
    std::thread receiver([&] { text = received_text(relay, &lengths); });
    RelaySender<kSmall> sender(relay);
    const std::string gathered = "abcdefghijklmnopqrstu";  // a full slot and five bytes over
    ASSERT_TRUE(sender.gather(data_of(gathered), 7));
    ASSERT_TRUE(sender.gather(data_of(gathered) + 7, gathered.size() - 7));
    ASSERT_TRUE(sender.send_part_break());
    const std::string sent = "0123456789ABCDEFGHIJ";  // more than a slot: two slots
    ASSERT_TRUE(sender.gather(data_of(gathered), 2));
    ASSERT_TRUE(sender.send(data_of(sent), sent.size()));
    // Read into the slot itself: handed over without a copy.
    auto* space = sender.space();
    ASSERT_NE(space, nullptr);
    std::copy_n("xyz", 3, space->begin());
    ASSERT_TRUE(sender.send(space->data(), 3));
    ASSERT_TRUE(sender.gather(data_of(gathered), 4));
    ASSERT_TRUE(sender.flush());
    relay.close();
    receiver.join();
    EXPECT_EQ(text, gathered + "|" + "ab" + sent + "xyz" + "abcd");
    EXPECT_EQ(lengths, (std::vector<std::size_t>{16, 5, 2, 16, 4, 3, 4}));
}

TEST(RelaySender, FailsOnceTheReceiverHasStopped) {
    Relay<kSmall> relay(2);
    std::thread receiver([&] {
        (void)relay.received();
        relay.stop();
    });
    RelaySender<kSmall> sender(relay);
    const std::string bytes(kSmall, 'q');
    bool sending = true;
    for (int i = 0; i < 100 && sending; ++i) sending = sender.gather(data_of(bytes), bytes.size());
    receiver.join();
    EXPECT_FALSE(sending);
    EXPECT_FALSE(sender.send(data_of(bytes), 1));
    EXPECT_FALSE(sender.send_part_break());
    EXPECT_EQ(sender.space(), nullptr);
}

}  // namespace
}  // namespace textparts::cli
