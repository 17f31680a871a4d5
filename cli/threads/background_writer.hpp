#pragma once

#include <cstdint>
#include <thread>

#include "cli/threads/relay.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// Writes into a sink on a thread of its own: write() gathers the bytes into the blocks of a
// relay and returns, so that the caller goes on decoding while the thread writes. The
// thread never takes interruptions, so it suits only a sink whose writes can't block for
// good (a plain file); the caller's thread stays the one whose blocked reads a signal
// breaks.
class BackgroundWriter : public ByteSink {
  public:
    // `sink` is written on the thread alone until finish() or the destructor has returned.
    // Throws std::system_error when no thread can be started.
    explicit BackgroundWriter(ByteSink& sink);
    // Stops the thread without writing what is still queued.
    ~BackgroundWriter() override;
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // False once a write into the sink has failed: the thread then writes nothing more.
    bool write(Bytes bytes) override;
    // After the last write: waits until the thread has written all that was handed over (or
    // given up); true when every write succeeded.
    bool finish();

  private:
    void drain();

    ByteSink& sink_;
    Relay<kWriteBlock> relay_;
    RelaySender<kWriteBlock> sender_{relay_};
    bool failed_ = false;  // the thread's, read once it has ended
    std::thread thread_;
};

}  // namespace textparts::cli
