#pragma once

// Chunks of bytes handed from one thread to the next, in order, through a fixed number of
// slots made once: the threads of a job overlap their work without memory growing with the
// file, and either side can stop the other. One thread sends, one receives.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/chunk.hpp"

namespace textparts::cli {

class Relay {
  public:
    struct Slot {
        Chunk bytes;
        std::int32_t length = 0;
        // A slot that carries no bytes but says that the next part of a set begins.
        bool part_break = false;
    };

    explicit Relay(std::uint32_t slots);
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The sending side: a free slot to fill (waiting for one), or nullptr once stopped.
    Slot* vacant();
    // Hands the slot vacant() gave over to the receiving side.
    void send();
    // Nothing more will be sent.
    void close();

    // The receiving side: the next slot sent (waiting for it), or nullptr once all that was
    // sent has been taken and the relay is closed, or once it is stopped.
    Slot* received();
    // Gives the slot received() gave back.
    void done();

    // Either side gives up: both sides' waits end and nothing more passes.
    void stop();
    [[nodiscard]] bool stopped() const;

  private:
    Slot& slot_at(std::uint32_t count) { return slots_[count % count_]; }

    std::unique_ptr<Slot[]> slots_;
    std::uint32_t count_;
    std::uint32_t batch_;
    std::uint32_t sent_ = 0;  // how many slots have gone each way so far
    std::uint32_t returned_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    bool sender_waits_ = false;
    bool receiver_waits_ = false;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable arrived_;
};

// The sending side of a relay for a reader: it reads into space() and hands the bytes over
// with send(); bytes from elsewhere are copied into a slot.
class RelaySender {
  public:
    explicit RelaySender(Relay& relay) : relay_(relay) {}

    // Where to read the next bytes into; nullptr once the relay is stopped.
    Chunk* space();
    // False once the relay is stopped.
    bool send(const std::uint8_t* data, std::size_t count);
    // A slot that says the next part begins.
    bool send_part_break();

  private:
    Relay::Slot* take_slot();

    Relay& relay_;
    Relay::Slot* open_ = nullptr;
};

}  // namespace textparts::cli
