/*
 * Keeps running counts of slots sent and returned under one mutex: their difference is the number
 * in use, and each count modulo the number of slots gives that side's next slot. The sender pairs
 * vacant() with send(), the receiver received() with done(). close() ends the receiver's waits,
 * stop() and fail() end both sides'.
 */
#include "cli/threads/relay.hpp"

#include <algorithm>
#include <utility>

namespace textparts::cli {

// A waiting side is woken only once half the slots are ready for it (or at the end): each
// wake costs more than a slot's work is worth when the two sides keep pace.
RelayTurns::RelayTurns(std::uint32_t slots) : count_(slots), batch_(std::max(1U, slots / 2)) {}

std::optional<std::uint32_t> RelayTurns::vacant() {
    std::unique_lock lock(mutex_);
    if (!stopped_ && sent_ - returned_ == count_) {
        sender_waits_ = true;
        // With 6 slots batch_ is 3: a sender that found all 6 taken sleeps until 3 are free.
        room_.wait(lock, [&] { return stopped_ || count_ - (sent_ - returned_) >= batch_; });
        sender_waits_ = false;
    }
    if (stopped_) return std::nullopt;
    return sent_ % count_;
}

void RelayTurns::send() {
    std::unique_lock lock(mutex_);
    ++sent_;
    const bool wake = receiver_waits_ && sent_ - returned_ >= batch_;
    lock.unlock();
    if (wake) arrived_.notify_one();
}

void RelayTurns::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    lock.unlock();
    arrived_.notify_one();
}

std::optional<std::uint32_t> RelayTurns::received() {
    std::unique_lock lock(mutex_);
    if (!stopped_ && sent_ == returned_ && !closed_) {
        receiver_waits_ = true;
        // closed_ has to end this wait too, or last slots numbering fewer than batch_ would never
        // be taken.
        arrived_.wait(lock, [&] { return stopped_ || sent_ - returned_ >= batch_ || closed_; });
        receiver_waits_ = false;
    }
    // A stop drops what is queued, while a close still yields each slot sent.
    if (stopped_ || sent_ == returned_) return std::nullopt;
    return returned_ % count_;
}

void RelayTurns::done() {
    std::unique_lock lock(mutex_);
    ++returned_;
    const bool wake = sender_waits_ && count_ - (sent_ - returned_) >= batch_;
    lock.unlock();
    if (wake) room_.notify_one();
}

void RelayTurns::stop() {
    fail(nullptr);
}

void RelayTurns::fail(std::exception_ptr failure) {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    // The first failure is kept; stop() passes null, so a later fail() can still record its
    // reason.
    if (!failure_) failure_ = std::move(failure);
    lock.unlock();
    room_.notify_all();
    arrived_.notify_all();
}

bool RelayTurns::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

std::exception_ptr RelayTurns::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace textparts::cli
