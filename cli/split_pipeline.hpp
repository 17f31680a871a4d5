#pragma once

// A split on threads of its own, so that reading, encoding, squeezing and writing overlap:
// the caller's thread reads, one thread encodes, one squeezes, and, for parts that are
// files, one writes them.

#include <atomic>
#include <cstdint>
#include <thread>

#include "cli/core_streams.hpp"
#include "cli/relay.hpp"

namespace textparts::cli {

class SplitPipeline {
  public:
    enum class Writing { on_own_thread, by_squeezer };

    // The header goes to `parts` first; `parts` is used on the pipeline's threads only,
    // until finish() or the destructor has returned.
    SplitPipeline(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts,
                  Writing writing);
    ~SplitPipeline();
    SplitPipeline(const SplitPipeline&) = delete;
    SplitPipeline& operator=(const SplitPipeline&) = delete;

    // Where to read the next bytes of the file into; nullptr once the split has stopped.
    Chunk* space() { return sender_.space(); }
    // False once the split has stopped (a failed write or a refused pair).
    bool feed(Bytes bytes) { return sender_.send(bytes.data(), bytes.size()); }
    // After the last bytes: waits for the last part to be written.
    SplitOutcome finish();
    // The bytes of the file the encoder has taken so far.
    [[nodiscard]] std::int64_t taken() const { return taken_.load(std::memory_order_relaxed); }

  private:
    void start(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts);
    void encode();
    void squeeze(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts);
    void write(PartSink& parts);
    void stop_all();
    void join_all();

    Writing writing_;
    Relay input_{4};
    RelaySender sender_{input_};
    Relay packed_{4};
    Relay output_{4};
    bool encoded_ = true;
    SplitOutcome squeezed_ = SplitOutcome::ok;
    bool write_failed_ = false;
    std::atomic<std::int64_t> taken_{0};
    std::thread encoder_;
    std::thread squeezer_;
    std::thread writer_;
};

}  // namespace textparts::cli
