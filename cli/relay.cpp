/*
 * Passes slots round a ring between two threads under one mutex. The sender fills what vacant()
 * gives and calls send(); the receiver takes it from received() and gives it back with done(). The
 * counts of slots sent and returned tell who owns which, so slot contents are touched without the
 * lock. RelaySender keeps one slot open for a reader between calls.
 */
#include "cli/relay.hpp"

#include <algorithm>
#include <cstring>

namespace textparts::cli {

// A waiting side is woken only once half the slots are ready for it (or at the end): each
// wake costs more than a slot's work is worth when the two sides keep pace.
Relay::Relay(std::uint32_t slots)
    : slots_(std::make_unique_for_overwrite<Slot[]>(slots)),
      count_(slots),
      batch_(std::max(1U, slots / 2)) {}

Relay::Slot* Relay::vacant() {
    std::unique_lock lock(mutex_);
    if (!stopped_ && sent_ - returned_ == count_) {
        sender_waits_ = true;
        // With 8 slots the batch is 4: a sender that found all 8 taken sleeps until 4 are free.
        room_.wait(lock, [&] { return stopped_ || count_ - (sent_ - returned_) >= batch_; });
        sender_waits_ = false;
    }
    if (stopped_) return nullptr;
    Slot& slot = slot_at(sent_);
    // Slots are reused, so what the last round left is cleared.
    slot.length = 0;
    slot.part_break = false;
    return &slot;
}

void Relay::send() {
    std::unique_lock lock(mutex_);
    ++sent_;
    const bool wake = receiver_waits_ && sent_ - returned_ >= batch_;
    // Unlocked first, so that the woken thread doesn't run straight into a held mutex.
    lock.unlock();
    if (wake) arrived_.notify_one();
}

void Relay::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    lock.unlock();
    arrived_.notify_one();
}

Relay::Slot* Relay::received() {
    std::unique_lock lock(mutex_);
    if (!stopped_ && sent_ == returned_ && !closed_) {
        receiver_waits_ = true;
        // close() ends the wait even for less than a batch, or the last few slots would never be
        // taken.
        arrived_.wait(lock, [&] { return stopped_ || sent_ - returned_ >= batch_ || closed_; });
        receiver_waits_ = false;
    }
    // After close() the slots still unread are handed out first; after stop() they are dropped.
    if (stopped_ || sent_ == returned_) return nullptr;
    return &slot_at(returned_);
}

void Relay::done() {
    std::unique_lock lock(mutex_);
    ++returned_;
    const bool wake = sender_waits_ && count_ - (sent_ - returned_) >= batch_;
    lock.unlock();
    if (wake) room_.notify_one();
}

void Relay::stop() {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    lock.unlock();
    room_.notify_all();
    arrived_.notify_all();
}

bool Relay::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

Relay::Slot* RelaySender::take_slot() {
    // A slot taken but not sent is given again, so calling space() twice uses up one slot.
    if (open_ == nullptr) open_ = relay_.vacant();
    return open_;
}

Chunk* RelaySender::space() {
    Relay::Slot* slot = take_slot();
    return slot == nullptr ? nullptr : &slot->bytes;
}

bool RelaySender::send(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        Relay::Slot* slot = take_slot();
        if (slot == nullptr) return false;
        const std::size_t taken = std::min(count, slot->bytes.size());
        // Bytes read into space() are already in place; others are copied, spread over several
        // slots if they exceed one.
        if (data != slot->bytes.data()) std::memcpy(slot->bytes.data(), data, taken);
        slot->length = static_cast<std::int32_t>(taken);
        relay_.send();
        open_ = nullptr;
        data += taken;
        count -= taken;
    }
    // A stop may have come after the last slot went, and the caller should learn of it now.
    return !relay_.stopped();
}

bool RelaySender::send_part_break() {
    Relay::Slot* slot = take_slot();
    if (slot == nullptr) return false;
    // The length is still the 0 that vacant() set.
    slot->part_break = true;
    relay_.send();
    open_ = nullptr;
    return true;
}

}  // namespace textparts::cli
