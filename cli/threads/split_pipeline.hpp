#pragma once

// A split on two threads, so that the system's work of writing the parts (most of a split's
// time) overlaps reading and coding: the caller's thread reads, encodes and squeezes, and a
// thread of its own writes the parts. Where the parts go nowhere that blocks (a count), the
// caller's thread reads and one thread encodes and squeezes into them. Where the process has
// one processor to run on, threads would only take turns, and the caller's thread does it
// all.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "cli/threads/relay.hpp"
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
    // The bytes handed to the parts so far, header included: the squeezed text, which is
    // what a count before the split counts, with the closing characters still to come. On
    // the caller's thread where it codes (every Writing but by_squeezer), else 0.
    [[nodiscard]] std::int64_t parts_bytes() const;
    // The bytes of the file the encoder has taken so far.
    [[nodiscard]] std::int64_t taken() const { return taken_.load(std::memory_order_relaxed); }

  private:
    struct Coding;
    class RelayedParts;

    static constexpr std::size_t kWrittenBlock = kWriteBlock;

    void code(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts);
    void write(PartSink& parts);
    void stop_all();
    void join_all();

    Writing writing_;
    ChunkRelay input_{3};
    ChunkSender sender_{input_};
    Relay<kWrittenBlock> output_{3};
    SplitOutcome coded_ = SplitOutcome::ok;
    bool write_failed_ = false;
    std::atomic<std::int64_t> taken_{0};
    std::thread coder_;
    std::thread writer_;
    std::unique_ptr<RelayedParts> relayed_;
    // The caller's coding, when it codes.
    std::unique_ptr<Coding> coding_;
};

}  // namespace textparts::cli
