#include "cli/threads/split_pipeline.hpp"

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

// The parts' bytes on their way to the writing thread, gathered into its blocks.
class SplitPipeline::RelayedParts : public PartSink {
  public:
    explicit RelayedParts(Relay<kWrittenBlock>& relay) : sender_(relay) {}
    bool write(Bytes bytes) override { return sender_.gather(bytes.data(), bytes.size()); }
    bool next_part() override { return sender_.send_part_break(); }
    bool flush() { return sender_.flush(); }

  private:
    RelaySender<kWrittenBlock> sender_;
};

namespace {

template <typename Slot>
Bytes bytes_of(const Slot& slot) {
    return {slot.bytes.data(), static_cast<std::size_t>(slot.length)};
}

}  // namespace

// Encoder to squeezer to parts on one thread, each write passed on at once.
struct SplitPipeline::Coding {
    class ToSqueezer : public ByteSink {
      public:
        explicit ToSqueezer(SqueezeStream& squeezer) : squeezer_(squeezer) {}
        bool write(Bytes text) override {
            outcome = squeezer_.feed(text);
            return outcome == SplitOutcome::ok;
        }
        SplitOutcome outcome = SplitOutcome::ok;

      private:
        SqueezeStream& squeezer_;
    };

    // The parts' sink, with the bytes it took.
    class CountedParts : public PartSink {
      public:
        explicit CountedParts(PartSink& inner) : inner_(inner) {}
        bool write(Bytes text) override {
            bytes += static_cast<std::int64_t>(text.size());
            return inner_.write(text);
        }
        bool next_part() override { return inner_.next_part(); }
        std::int64_t bytes = 0;

      private:
        PartSink& inner_;
    };

    Coding(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& sink)
        : parts(sink),
          squeezer(part_size, part_limit, static_cast<std::int64_t>(header.size()), parts),
          to_squeezer(squeezer),
          encoder(to_squeezer),
          header_written(parts.write(header)) {}

    bool feed(Bytes bytes) {
        if (!header_written || !encoder.feed(bytes)) return false;
        taken += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    // What a feed that returned false came to.
    [[nodiscard]] SplitOutcome failure() const {
        return !header_written || to_squeezer.outcome == SplitOutcome::ok
                   ? SplitOutcome::sink_failed
                   : to_squeezer.outcome;
    }
    SplitOutcome finish() {
        if (!header_written) return SplitOutcome::sink_failed;
        if (!encoder.finish()) return failure();
        return squeezer.finish();
    }

    Chunk input;
    CountedParts parts;
    SqueezeStream squeezer;
    ToSqueezer to_squeezer;
    EncodeStream encoder;
    bool header_written;
    std::int64_t taken = 0;
};

SplitPipeline::Writing SplitPipeline::with_threads_if_they_pay(Writing writing) {
    return system::processors_to_run_on() > 1 ? writing : Writing::all_on_callers_thread;
}

SplitPipeline::SplitPipeline(std::int32_t part_size, std::int32_t part_limit, Bytes header,
                             PartSink& parts, Writing writing)
    : writing_(writing) {
    if (writing == Writing::all_on_callers_thread) {
        coding_ = std::make_unique<Coding>(part_size, part_limit, header, parts);
        return;
    }
    if (writing == Writing::by_squeezer) {
        coder_ = start_uninterrupted_thread(
            [=, this, &parts] { code(part_size, part_limit, header, parts); });
        return;
    }
    // The writing thread takes the interruptions while it lives: an open or a write of a
    // part can block (a FIFO, a full pipe), the caller's reads of a plain file can't.
    hold_back_interruptions(true);
    try {
        writer_ = std::thread([this, &parts] { write(parts); });
        relayed_ = std::make_unique<RelayedParts>(output_);
        coding_ = std::make_unique<Coding>(part_size, part_limit, header, *relayed_);
    } catch (...) {
        // A thread the system would not start: the one started ends before the error goes on.
        stop_all();
        join_all();
        throw;
    }
}

SplitPipeline::~SplitPipeline() {
    stop_all();
    join_all();
}

void SplitPipeline::join_all() {
    for (std::thread* thread : {&coder_, &writer_}) {
        if (thread->joinable()) thread->join();
    }
    if (writing_ == Writing::on_own_thread) hold_back_interruptions(false);
}

void SplitPipeline::stop_all() {
    input_.stop();
    output_.stop();
}

void SplitPipeline::code(std::int32_t part_size, std::int32_t part_limit, Bytes header,
                         PartSink& parts) {
    Coding coding(part_size, part_limit, header, parts);
    bool going = true;
    while (ChunkRelay::Slot* slot = input_.received()) {
        going = coding.feed(bytes_of(*slot));
        taken_.store(coding.taken, std::memory_order_relaxed);
        input_.done();
        if (!going) break;
    }
    // A stopped input is a split given up, not a whole one.
    SplitOutcome outcome = SplitOutcome::sink_failed;
    if (!going) {
        outcome = coding.failure();
    } else if (!input_.stopped()) {
        outcome = coding.finish();
    }
    coded_ = outcome;
    if (outcome != SplitOutcome::ok) stop_all();
}

void SplitPipeline::write(PartSink& parts) {
    hold_back_interruptions(false);
    while (const auto* slot = output_.received()) {
        const bool written = slot->part_break ? parts.next_part() : parts.write(bytes_of(*slot));
        output_.done();
        if (!written) {
            write_failed_ = true;
            stop_all();
            return;
        }
    }
}

std::int64_t SplitPipeline::parts_bytes() const {
    return coding_ ? coding_->parts.bytes : 0;
}

Chunk* SplitPipeline::space() {
    return coding_ ? &coding_->input : sender_.space();
}

bool SplitPipeline::feed(Bytes bytes) {
    if (!coding_) return sender_.send(bytes.data(), bytes.size());
    if (!coding_->feed(bytes)) return false;
    taken_.store(coding_->taken, std::memory_order_relaxed);
    return true;
}

SplitOutcome SplitPipeline::finish() {
    SplitOutcome outcome = SplitOutcome::ok;
    if (coding_) {
        outcome = coding_->finish();
        if (!relayed_) return outcome;
        // Everything coded goes out before the writing thread is told that the set is whole.
        if (outcome == SplitOutcome::ok && relayed_->flush()) {
            output_.close();
        } else {
            output_.stop();
        }
    } else {
        input_.close();
    }
    join_all();
    if (write_failed_) return SplitOutcome::sink_failed;
    return coding_ ? outcome : coded_;
}

}  // namespace textparts::cli
