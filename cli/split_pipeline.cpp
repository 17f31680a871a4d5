/*
 * Runs a split either as stages on threads joined by relays or, in OneThread, as direct calls.
 * Bytes go from the caller through input_ to encode(), through packed_ to squeeze() and, when a
 * thread of its own writes, through output_ to write(). Closing a relay passes on a normal end,
 * while stopping all of them gives the split up, whichever stage failed. The result fields are
 * plain members, each set by one thread and read by finish() only after the join.
 */
#include "cli/split_pipeline.hpp"

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

// Bytes on their way to the next thread.
class RelayedBytes : public PartSink {
  public:
    explicit RelayedBytes(Relay& relay) : sender_(relay) {}
    bool write(Bytes bytes) override { return sender_.send(bytes.data(), bytes.size()); }
    // A part break travels through the same relay as the bytes, so it keeps its place among them.
    bool next_part() override { return sender_.send_part_break(); }

  private:
    RelaySender sender_;
};

Bytes bytes_of(const Relay::Slot& slot) {
    return {slot.bytes.data(), static_cast<std::size_t>(slot.length)};
}

}  // namespace

// Encoder to squeezer to parts, each write passed on at once.
struct SplitPipeline::OneThread {
    class ToSqueezer : public ByteSink {
      public:
        explicit ToSqueezer(SqueezeStream& squeezer) : squeezer_(squeezer) {}
        bool write(Bytes text) override {
            // The encoder learns only true or false from a write, so the outcome is kept here for
            // finish() to return.
            outcome = squeezer_.feed(text);
            return outcome == SplitOutcome::ok;
        }
        SplitOutcome outcome = SplitOutcome::ok;

      private:
        SqueezeStream& squeezer_;
    };

    OneThread(std::int32_t part_size, std::int32_t part_limit, Bytes header, PartSink& parts)
        : squeezer(part_size, part_limit, static_cast<std::int64_t>(header.size()), parts),
          to_squeezer(squeezer),
          encoder(to_squeezer),
          header_written(parts.write(header)) {}

    bool feed(Bytes bytes) {
        if (!header_written || !encoder.feed(bytes)) return false;
        taken += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    SplitOutcome finish() {
        if (!header_written) return SplitOutcome::sink_failed;
        if (!encoder.finish()) {
            return to_squeezer.outcome == SplitOutcome::ok ? SplitOutcome::sink_failed
                                                           : to_squeezer.outcome;
        }
        return squeezer.finish();
    }

    Chunk input;
    // The squeezer, to_squeezer and encoder must stay in this order: members are built as they are
    // declared, and each of these is built from the one before it.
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
        one_thread_ = std::make_unique<OneThread>(part_size, part_limit, header, parts);
        return;
    }
    // The writing thread takes the interruptions while it lives: an open or a write of a
    // part can block (a FIFO, a full pipe), the caller's reads of a plain file can't.
    if (writing == Writing::on_own_thread) hold_back_interruptions(true);
    try {
        start(part_size, part_limit, header, parts);
    } catch (...) {
        // A thread the system would not start: the ones started end before the error goes on.
        stop_all();
        // The destructor doesn't run when the constructor throws, and destroying a thread that is
        // still joinable ends the process, so the join has to happen here. It also lifts the hold
        // on interruptions.
        join_all();
        throw;
    }
}

void SplitPipeline::start(std::int32_t part_size, std::int32_t part_limit, Bytes header,
                          PartSink& parts) {
    encoder_ = start_uninterrupted_thread([this] { encode(); });
    if (writing_ == Writing::by_squeezer) {
        squeezer_ = start_uninterrupted_thread(
            [=, this, &parts] { squeeze(part_size, part_limit, header, parts); });
        return;
    }
    squeezer_ = start_uninterrupted_thread([=, this] {
        RelayedBytes relayed(output_);
        squeeze(part_size, part_limit, header, relayed);
        // Without this close the writing thread would wait for more after the last part. After a
        // failure squeeze() has stopped the relays already.
        if (squeezed_ == SplitOutcome::ok) output_.close();
    });
    writer_ = std::thread([this, &parts] { write(parts); });
}

SplitPipeline::~SplitPipeline() {
    stop_all();
    join_all();
}

void SplitPipeline::join_all() {
    // finish() and the destructor both come here, so a thread already joined, or never started, is
    // passed over.
    for (std::thread* thread : {&encoder_, &squeezer_, &writer_}) {
        if (thread->joinable()) thread->join();
    }
    if (writing_ == Writing::on_own_thread) hold_back_interruptions(false);
}

// A stage may be waiting on a neighbour that has ended, so every relay is stopped, not just those
// of the stage that failed.
void SplitPipeline::stop_all() {
    input_.stop();
    packed_.stop();
    output_.stop();
}

void SplitPipeline::encode() {
    RelayedBytes relayed(packed_);
    EncodeStream encoder(relayed);
    bool going = true;
    while (Relay::Slot* slot = input_.received()) {
        going = encoder.feed(bytes_of(*slot));
        taken_.fetch_add(slot->length, std::memory_order_relaxed);
        input_.done();
        if (!going) break;
    }
    // A stopped input is a split given up, not a whole one.
    going = going && !input_.stopped() && encoder.finish();
    encoded_ = going;
    if (going) {
        packed_.close();
    } else {
        stop_all();
    }
}

void SplitPipeline::squeeze(std::int32_t part_size, std::int32_t part_limit, Bytes header,
                            PartSink& parts) {
    SqueezeStream squeezer(part_size, part_limit, static_cast<std::int64_t>(header.size()), parts);
    SplitOutcome outcome = parts.write(header) ? SplitOutcome::ok : SplitOutcome::sink_failed;
    while (outcome == SplitOutcome::ok) {
        Relay::Slot* slot = packed_.received();
        if (slot == nullptr) break;
        outcome = squeezer.feed(bytes_of(*slot));
        packed_.done();
    }
    if (outcome == SplitOutcome::ok) {
        // The loop ends on nullptr both for a closed and for a stopped relay; only a closed one
        // means that the text is whole.
        outcome = packed_.stopped() ? SplitOutcome::sink_failed : squeezer.finish();
    }
    squeezed_ = outcome;
    if (outcome != SplitOutcome::ok) stop_all();
}

void SplitPipeline::write(PartSink& parts) {
    hold_back_interruptions(false);
    while (Relay::Slot* slot = output_.received()) {
        const bool written = slot->part_break ? parts.next_part() : parts.write(bytes_of(*slot));
        output_.done();
        if (!written) {
            write_failed_ = true;
            stop_all();
            return;
        }
    }
}

Chunk* SplitPipeline::space() {
    return one_thread_ ? &one_thread_->input : sender_.space();
}

bool SplitPipeline::feed(Bytes bytes) {
    if (!one_thread_) return sender_.send(bytes.data(), bytes.size());
    if (!one_thread_->feed(bytes)) return false;
    // taken() reads the atomic in both modes, so the count is copied there.
    taken_.store(one_thread_->taken, std::memory_order_relaxed);
    return true;
}

SplitOutcome SplitPipeline::finish() {
    if (one_thread_) return one_thread_->finish();
    // Closing comes before joining, or encode() would wait for more input and the join would never
    // return.
    input_.close();
    join_all();
    // A failed write is looked at first, as the squeezer may have ended well before the last parts
    // were written. Its outcome is next, since it can name a cause more exactly than sink_failed.
    if (write_failed_) return SplitOutcome::sink_failed;
    if (squeezed_ != SplitOutcome::ok) return squeezed_;
    return encoded_ ? SplitOutcome::ok : SplitOutcome::sink_failed;
}

}  // namespace textparts::cli
