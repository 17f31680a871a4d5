#pragma once

// A split on threads of its own, so that reading, encoding, squeezing and writing overlap:
// the caller's thread reads, one thread encodes, one squeezes, and, for parts that are
// files, one writes them. Where the process has one processor to run on, the threads would
// only take turns, and the caller's thread does it all.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "cli/relay.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

class SplitPipeline {
  public:
    enum class Writing { on_own_thread, by_squeezer, all_on_callers_thread };

    // The header goes to `parts` first; `parts` is used on the pipeline's threads only,
    // until finish() or the destructor has returned.
    SplitPipeline(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts,
                  Writing writing);
    // Writing::all_on_callers_thread where threads can't run side by side.
    static Writing with_threads_if_they_pay(Writing writing);
    ~SplitPipeline();
    SplitPipeline(const SplitPipeline&) = delete;
    SplitPipeline& operator=(const SplitPipeline&) = delete;

    // Where to read the next bytes of the file into; nullptr once the split has stopped.
    Chunk* space();
    // False once the split has stopped (a failed write or a refused pair).
    bool feed(Bytes bytes);
    // After the last bytes: waits for the last part to be written.
    SplitOutcome finish();
    // The bytes of the file the encoder has taken so far.
    [[nodiscard]] std::int64_t taken() const { return taken_.load(std::memory_order_relaxed); }

  private:
    struct OneThread;

    void start(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts);
    void encode();
    void squeeze(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts);
    void write(PartSink& parts);
    void stop_all();
    void join_all();

    Writing writing_;
    Relay input_{3};
    RelaySender sender_{input_};
    Relay packed_{4};
    Relay output_{3};
    bool encoded_ = true;
    SplitOutcome squeezed_ = SplitOutcome::ok;
    bool write_failed_ = false;
    std::atomic<std::int64_t> taken_{0};
    std::thread encoder_;
    std::thread squeezer_;
    std::thread writer_;
    std::unique_ptr<OneThread> one_thread_;
};

}  // namespace textparts::cli
