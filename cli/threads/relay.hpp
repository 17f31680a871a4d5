#pragma once

// Chunks of bytes handed from one thread to the next, in order, through a fixed number of
// slots made once: the threads of a job overlap their work without memory growing with the
// file, and either side can stop the other, saying why. One thread sends, one receives.
// Every hand-off between tparts' threads goes through one.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "common/chunk.hpp"

namespace textparts::cli {

// The order and the waits of a relay, apart from its slots: which slot each side has its
// turn at.
class RelayTurns {
  public:
    explicit RelayTurns(std::uint32_t slots);
    RelayTurns(const RelayTurns&) = delete;
    RelayTurns& operator=(const RelayTurns&) = delete;

    // The sending side: the free slot to fill (waiting for one), or none once stopped.
    std::optional<std::uint32_t> vacant();
    void send();
    void close();
    // The receiving side: the next slot sent (waiting for it), or none once all that was
    // sent has been taken and the relay is closed, or once it is stopped.
    std::optional<std::uint32_t> received();
    void done();

    void stop();
    // Stops, keeping what went wrong for the other side.
    void fail(std::exception_ptr failure);
    [[nodiscard]] bool stopped() const;
    [[nodiscard]] std::exception_ptr failure() const;

  private:
    std::uint32_t count_;
    std::uint32_t batch_;
    std::uint32_t sent_ = 0;  // how many slots have gone each way so far
    std::uint32_t returned_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    bool sender_waits_ = false;
    bool receiver_waits_ = false;
    std::exception_ptr failure_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable arrived_;
};

template <std::size_t SlotSize = kChunkSize>
class Relay {
  public:
    struct Slot {
        std::array<std::uint8_t, SlotSize> bytes;
        std::int32_t length = 0;
        // A slot that carries no bytes but says that the next part of a set begins.
        bool part_break = false;
    };

    explicit Relay(std::uint32_t slots)
        : turns_(slots), slots_(std::make_unique_for_overwrite<Slot[]>(slots)) {}

    // The sending side: a free slot to fill (waiting for one), or nullptr once stopped.
    Slot* vacant() {
        const std::optional<std::uint32_t> at = turns_.vacant();
        if (!at) return nullptr;
        Slot& slot = slots_[*at];
        slot.length = 0;
        slot.part_break = false;
        return &slot;
    }
    // Hands the slot vacant() gave over to the receiving side.
    void send() { turns_.send(); }
    // Nothing more will be sent: the receiving side still gets every slot sent.
    void close() { turns_.close(); }

    // The receiving side: the next slot sent, or nullptr at the end (see RelayTurns).
    Slot* received() {
        const std::optional<std::uint32_t> at = turns_.received();
        return at ? &slots_[*at] : nullptr;
    }
    // Gives the slot received() gave back.
    void done() { turns_.done(); }

    // Either side gives up: both sides' waits end and nothing more passes.
    void stop() { turns_.stop(); }
    void fail(std::exception_ptr failure) { turns_.fail(std::move(failure)); }
    [[nodiscard]] bool stopped() const { return turns_.stopped(); }
    [[nodiscard]] std::exception_ptr failure() const { return turns_.failure(); }

  private:
    RelayTurns turns_;
    std::unique_ptr<Slot[]> slots_;
};

using ChunkRelay = Relay<kChunkSize>;

// What a thread that writes a file is handed at a time: the system takes whole pages in
// larger writes at a quarter less cost per byte than a chunk (200000 bytes, not a multiple
// of a page) at a time.
inline constexpr std::size_t kWriteBlock = std::size_t{256} * 1024;

// The sending side of a relay. A reader reads into space() and hands the bytes over with
// send(); bytes from elsewhere are copied, one slot per send() or gathered into full slots.
template <std::size_t SlotSize = kChunkSize>
class RelaySender {
  public:
    using Room = std::array<std::uint8_t, SlotSize>;

    explicit RelaySender(Relay<SlotSize>& relay) : relay_(relay) {}

    // Where to read the next bytes into, a whole slot; nullptr once the relay is stopped.
    Room* space() {
        if (!flush()) return nullptr;
        typename Relay<SlotSize>::Slot* slot = take_slot();
        return slot == nullptr ? nullptr : &slot->bytes;
    }
    // The bytes in slots of their own (none copied when they are space()'s); false once the
    // relay is stopped.
    bool send(const std::uint8_t* data, std::size_t count) {
        if (!flush()) return false;
        while (count > 0) {
            typename Relay<SlotSize>::Slot* slot = take_slot();
            if (slot == nullptr) return false;
            const std::size_t taken = std::min(count, SlotSize);
            if (data != slot->bytes.data()) std::memcpy(slot->bytes.data(), data, taken);
            slot->length = static_cast<std::int32_t>(taken);
            hand_over();
            data += taken;
            count -= taken;
        }
        return !relay_.stopped();
    }
    // The bytes added to the slot being filled, each slot handed over once full.
    bool gather(const std::uint8_t* data, std::size_t count) {
        while (count > 0) {
            typename Relay<SlotSize>::Slot* slot = take_slot();
            if (slot == nullptr) return false;
            const auto held = static_cast<std::size_t>(slot->length);
            const std::size_t taken = std::min(count, SlotSize - held);
            std::memcpy(slot->bytes.data() + held, data, taken);
            slot->length = static_cast<std::int32_t>(held + taken);
            if (held + taken == SlotSize) hand_over();
            data += taken;
            count -= taken;
        }
        return !relay_.stopped();
    }
    // Hands over what has been gathered and not sent yet.
    bool flush() {
        if (open_ != nullptr && open_->length > 0) hand_over();
        return !relay_.stopped();
    }
    // A slot that says the next part begins, after what has been gathered.
    bool send_part_break() {
        if (!flush()) return false;
        typename Relay<SlotSize>::Slot* slot = take_slot();
        if (slot == nullptr) return false;
        slot->part_break = true;
        hand_over();
        return true;
    }

  private:
    typename Relay<SlotSize>::Slot* take_slot() {
        if (open_ == nullptr) open_ = relay_.vacant();
        return open_;
    }
    void hand_over() {
        relay_.send();
        open_ = nullptr;
    }

    Relay<SlotSize>& relay_;
    typename Relay<SlotSize>::Slot* open_ = nullptr;
};

using ChunkSender = RelaySender<kChunkSize>;

}  // namespace textparts::cli
