#include "cli/threads/background_hash.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "cli/system/interruption.hpp"
#include "cli/threads/relay.hpp"

namespace textparts::cli {

namespace {

// The relay holds a few of the caller's writes (the decoder hands over 200000 bytes at a
// time), gathered into slots of their own size: a caller that finds them full sleeps until
// half of them are free, since waking a thread costs tens of microseconds on a busy machine
// and the half left to hash covers that.
constexpr std::uint32_t kSlots = 4;
constexpr std::size_t kSlotSize = std::size_t{128} * 1024;

}  // namespace

struct BackgroundHash::State {
    platform::Sha256 hash;
    Relay<kSlotSize> relay{kSlots};
    RelaySender<kSlotSize> sender{relay};
    std::thread worker;

    void drain();
    [[noreturn]] void rethrow() const { std::rethrow_exception(relay.failure()); }
};

void BackgroundHash::State::drain() {
    while (const Relay<kSlotSize>::Slot* slot = relay.received()) {
        try {
            hash.update(slot->bytes.data(), static_cast<std::size_t>(slot->length));
        } catch (...) {
            relay.fail(std::current_exception());
            return;
        }
        relay.done();
    }
}

BackgroundHash::BackgroundHash() : state_(std::make_unique<State>()) {
    try {
        state_->worker = start_uninterrupted_thread([state = state_.get()] { state->drain(); });
    } catch (const std::system_error&) {
        // No thread to be had: update() hashes inline.
    }
}

BackgroundHash::~BackgroundHash() {
    State& r = *state_;
    if (!r.worker.joinable()) return;
    r.relay.stop();
    r.worker.join();
}

void BackgroundHash::update(Bytes bytes) {
    State& r = *state_;
    if (!r.worker.joinable()) {
        r.hash.update(bytes.data(), bytes.size());
        return;
    }
    // Only the thread stops the relay while the caller updates: it failed.
    if (!r.sender.gather(bytes.data(), bytes.size())) r.rethrow();
}

platform::Sha256::Digest BackgroundHash::finish() {
    State& r = *state_;
    if (r.worker.joinable()) {
        const bool flushed = r.sender.flush();
        r.relay.close();
        r.worker.join();
        if (!flushed || r.relay.failure()) r.rethrow();
    }
    return r.hash.finish();
}

}  // namespace textparts::cli
