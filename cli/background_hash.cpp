#include "cli/background_hash.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

// The ring holds a few of the caller's writes (the decoder hands over 200000 bytes at a
// time). A caller that finds it full sleeps until half of it is free: waking a thread costs
// tens of microseconds on a busy machine, and the half left to hash covers that.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kSlotSize = std::size_t{128} * 1024;
constexpr std::size_t kRefillAt = kSlots / 2;

}  // namespace

struct BackgroundHash::Ring {
    platform::Sha256 hash;
    std::array<std::array<std::uint8_t, kSlotSize>, kSlots> slots;
    std::array<std::size_t, kSlots> held{};

    std::mutex lock;                // guards what follows, up to the caller's own fields
    std::condition_variable work;   // the thread waits for a filled slot
    std::condition_variable space;  // the caller waits for a free one
    std::size_t first = 0;          // the oldest filled slot: the one being hashed
    std::size_t filled = 0;         // slots handed over and not hashed yet
    bool ending = false;            // finish(): hash every filled slot, then stop
    bool abandoned = false;         // the destructor: stop now
    std::exception_ptr failure;     // what the library threw on the thread

    // The caller's alone: the slot it fills, which the thread never touches.
    std::size_t filling = 0;
    bool has_slot = false;
    std::thread worker;

    void drain();
    void take_free_slot();
    void hand_over();
};

void BackgroundHash::Ring::drain() {
    std::unique_lock guard(lock);
    for (;;) {
        work.wait(guard, [this] { return filled > 0 || ending || abandoned; });
        if (abandoned || filled == 0) return;
        const std::size_t slot = first;
        guard.unlock();
        try {
            hash.update(slots[slot].data(), held[slot]);
        } catch (...) {
            guard.lock();
            failure = std::current_exception();
            space.notify_one();
            return;
        }
        guard.lock();
        first = (first + 1) % kSlots;
        --filled;
        if (filled <= kRefillAt) space.notify_one();
    }
}

void BackgroundHash::Ring::take_free_slot() {
    std::unique_lock guard(lock);
    if (filled == kSlots) {
        space.wait(guard, [this] { return filled <= kRefillAt || failure; });
    }
    if (failure) std::rethrow_exception(failure);
    filling = (first + filled) % kSlots;
    held[filling] = 0;
    has_slot = true;
}

void BackgroundHash::Ring::hand_over() {
    {
        const std::lock_guard guard(lock);
        ++filled;
    }
    has_slot = false;
    work.notify_one();
}

BackgroundHash::BackgroundHash() : ring_(std::make_unique<Ring>()) {
    try {
        ring_->worker = start_uninterrupted_thread([ring = ring_.get()] { ring->drain(); });
    } catch (const std::system_error&) {
        // No thread to be had: update() hashes inline.
    }
}

BackgroundHash::~BackgroundHash() {
    Ring& r = *ring_;
    if (!r.worker.joinable()) return;
    {
        const std::lock_guard guard(r.lock);
        r.abandoned = true;
    }
    r.work.notify_one();
    r.worker.join();
}

void BackgroundHash::update(Bytes bytes) {
    Ring& r = *ring_;
    if (!r.worker.joinable()) {
        r.hash.update(bytes.data(), bytes.size());
        return;
    }
    while (!bytes.empty()) {
        if (!r.has_slot) r.take_free_slot();
        std::size_t& held = r.held[r.filling];
        const std::size_t count = std::min(kSlotSize - held, bytes.size());
        std::memcpy(r.slots[r.filling].data() + held, bytes.data(), count);
        held += count;
        bytes = bytes.subspan(count);
        if (held == kSlotSize) r.hand_over();
    }
}

platform::Sha256::Digest BackgroundHash::finish() {
    Ring& r = *ring_;
    if (r.worker.joinable()) {
        if (r.has_slot && r.held[r.filling] > 0) r.hand_over();
        {
            const std::lock_guard guard(r.lock);
            r.ending = true;
        }
        r.work.notify_one();
        r.worker.join();
        if (r.failure) std::rethrow_exception(r.failure);
    }
    return r.hash.finish();
}

}  // namespace textparts::cli
