/*
 * Computes a digest per part by sending bytes and part breaks through the same relay, so that a
 * break reaches the hashing thread right after the bytes of its part. The hash, the digests and
 * the part count are the worker's while it runs; finish() joins it before reading them. An
 * exception met on the worker travels back through the relay and is thrown on the caller's thread.
 */
#include "cli/threads/part_hashes.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/system/interruption.hpp"
#include "cli/threads/relay.hpp"

namespace textparts::cli {

namespace {

// The writer hands over blocks of kWriteBlock bytes: a slot holds one, and the few slots let
// the writer go on while the thread hashes.
constexpr std::uint32_t kSlots = 4;

}  // namespace

struct PartHashes::State {
    explicit State(std::size_t kept) : digests(kept) {}

    std::vector<platform::Sha256::Digest> digests;
    std::size_t parts = 0;
    std::optional<platform::Sha256> hash{std::in_place};
    Relay<kWriteBlock> relay{kSlots};
    RelaySender<kWriteBlock> sender{relay};
    std::thread worker;

    // Parts past the kept ones still count: with 2 kept and 3 ended, digests[0] and digests[1] are
    // filled and parts is 3. The next part starts on a fresh hash.
    void end_hash() {
        const platform::Sha256::Digest digest = hash->finish();
        if (parts < digests.size()) digests[parts] = digest;
        ++parts;
        hash.emplace();
    }
    void drain();
    [[noreturn]] void rethrow() const { std::rethrow_exception(relay.failure()); }
};

void PartHashes::State::drain() {
    while (const Relay<kWriteBlock>::Slot* slot = relay.received()) {
        try {
            if (slot->part_break) {
                end_hash();
            } else {
                hash->update(slot->bytes.data(), static_cast<std::size_t>(slot->length));
            }
        } catch (...) {
            // Failing the relay also wakes a caller asleep on full slots, whose update() then
            // rethrows this.
            relay.fail(std::current_exception());
            return;
        }
        relay.done();
    }
}

PartHashes::PartHashes(std::size_t kept) : state_(std::make_unique<State>(kept)) {
    try {
        state_->worker = start_uninterrupted_thread([state = state_.get()] { state->drain(); });
    } catch (const std::system_error&) {
        // No thread to be had: update() hashes inline.
    }
}

PartHashes::~PartHashes() {
    State& r = *state_;
    if (!r.worker.joinable()) return;
    r.relay.stop();
    r.worker.join();
}

void PartHashes::update(Bytes bytes) {
    State& r = *state_;
    if (!r.worker.joinable()) {
        r.hash->update(bytes.data(), bytes.size());
        return;
    }
    // Only the thread stops the relay while the caller updates: it failed.
    if (!r.sender.gather(bytes.data(), bytes.size())) r.rethrow();
}

void PartHashes::end_part() {
    State& r = *state_;
    if (!r.worker.joinable()) {
        r.end_hash();
        return;
    }
    if (!r.sender.send_part_break()) r.rethrow();
}

PartHashes::Digests PartHashes::finish() {
    State& r = *state_;
    if (r.worker.joinable()) {
        // The partly filled last slot has to go out before close(), or its bytes would never be
        // hashed.
        const bool flushed = r.sender.flush();
        r.relay.close();
        r.worker.join();
        if (!flushed || r.relay.failure()) r.rethrow();
    }
    // The span points into state_, so it is valid only while this object lives.
    return {std::span<const platform::Sha256::Digest>(r.digests).first(
                std::min(r.parts, r.digests.size())),
            r.parts};
}

}  // namespace textparts::cli
