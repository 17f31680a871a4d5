#pragma once

// The count before a split (sets/set_count.hpp) over the input as it is read: on a thread
// of its own where more than one processor runs, so that reading and counting overlap, else
// on the caller's thread.

#include <cstdint>
#include <memory>
#include <thread>

#include "cli/threads/relay.hpp"
#include "sets/core_streams.hpp"
#include "sets/set_count.hpp"

namespace textparts::cli {

class CountedInput {
  public:
    explicit CountedInput(std::int64_t header_length, bool one_thread = false);
    CountedInput(const CountedInput&) = delete;
    CountedInput& operator=(const CountedInput&) = delete;
    // Dropped unfinished, it stops its thread.
    ~CountedInput();

    // Where to read the next bytes into; feed() hands them over without a copy.
    Chunk* space();
    bool feed(Bytes bytes);
    // After the last bytes: the whole count.
    const SetCount& finish();

  private:
    void end_thread();

    std::unique_ptr<SetCountPass> pass_;
    std::unique_ptr<Chunk> chunk_;       // on one thread
    std::unique_ptr<ChunkRelay> relay_;  // with a thread
    std::unique_ptr<RelaySender<kChunkSize>> sender_;
    std::thread counting_;
};

}  // namespace textparts::cli
