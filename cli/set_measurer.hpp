#pragma once

// Splits without writing: what the cut rule counts for a file (header and body characters,
// the closing ones left out), from which the number of parts follows for any part size. It
// runs the split's own pipeline into one part that never ends, so the count does not
// depend on where cuts would fall.

#include <cstdint>

#include "cli/split_pipeline.hpp"
#include "sets/core_streams.hpp"
#include "sets/fit.hpp"

namespace textparts::cli {

class SetMeasurer {
  public:
    // On threads of its own unless `one_thread`, or the machine gives it one processor only.
    explicit SetMeasurer(Bytes header, bool one_thread = false);

    // Where to read the next bytes of the file into; feed() hands them over without a copy.
    Chunk* space() { return pipeline_.space(); }
    bool feed(Bytes bytes) { return pipeline_.feed(bytes); }
    // After the last bytes; false only on text the squeezer refuses, which the encoder never
    // writes.
    bool finish() { return pipeline_.finish() == SplitOutcome::ok; }

    [[nodiscard]] std::int64_t counted() const {
        return counter_.written() - counter_.last_write();
    }
    [[nodiscard]] std::int64_t parts_for(std::int64_t part_size) const {
        return textparts::parts_for(counted(), part_size);
    }

    // The most parts a file of `bytes` bytes can take, from its size alone.
    [[nodiscard]] static std::int64_t most_parts_for(std::int64_t header_length, std::int64_t bytes,
                                                     std::int64_t part_size) {
        return textparts::parts_for(longest_count_for(header_length, bytes), part_size);
    }

  private:
    class Counter : public PartSink {
      public:
        bool write(Bytes bytes) override {
            written_ += static_cast<std::int64_t>(bytes.size());
            last_write_ = static_cast<std::int64_t>(bytes.size());
            return true;
        }
        bool next_part() override { return true; }
        [[nodiscard]] std::int64_t written() const { return written_; }
        // The closing characters come in the last write of all.
        [[nodiscard]] std::int64_t last_write() const { return last_write_; }

      private:
        std::int64_t written_ = 0;
        std::int64_t last_write_ = 0;
    };

    Counter counter_;
    SplitPipeline pipeline_;
};

}  // namespace textparts::cli
