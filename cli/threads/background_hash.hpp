#pragma once

#include <memory>

#include "platform/sha256.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// SHA-256 on a thread of its own. update() copies the bytes into the few fixed slots of a
// relay and returns, so that decoding and writing go on while the thread hashes; it waits
// only when the slots are full. Memory is the slots', whatever the length hashed. Where no
// thread can be started, the bytes are hashed in update() itself.
class BackgroundHash {
  public:
    BackgroundHash();
    // Stops the thread without hashing what is still queued: nothing waits on an abandoned
    // hash.
    ~BackgroundHash();
    BackgroundHash(const BackgroundHash&) = delete;
    BackgroundHash& operator=(const BackgroundHash&) = delete;

    // Throws what the library threw on the thread, as an inline hash would have.
    void update(Bytes bytes);
    // The digest of all bytes given, once the thread has hashed them; the object is spent
    // afterwards.
    platform::Sha256::Digest finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace textparts::cli
