#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/sha256.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// The SHA-256 of each part of a split, on one thread for the whole split. update() copies
// the part's bytes into the few fixed slots of a relay and returns; end_part() marks where a
// part ends. Memory is the slots' and one digest per part kept. Where no thread can be
// started, the bytes are hashed in update() itself.
class PartHashes {
  public:
    // Keeps the digests of the first `kept` parts; later parts are hashed and counted only.
    explicit PartHashes(std::size_t kept);
    // Stops the thread without hashing what is still queued.
    ~PartHashes();
    PartHashes(const PartHashes&) = delete;
    PartHashes& operator=(const PartHashes&) = delete;

    // Throws what the library threw on the thread, as an inline hash would have.
    void update(Bytes bytes);
    void end_part();
    // Once every part ended has been hashed: their digests (the first `kept`), in order, and
    // how many parts ended. The object is spent afterwards.
    struct Digests {
        std::span<const platform::Sha256::Digest> kept;
        std::size_t parts = 0;
    };
    Digests finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace textparts::cli
