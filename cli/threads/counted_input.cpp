/*
 * Feeds the input to a SetCountPass, either directly or through a relay to a counting thread; the
 * constructor chooses, and whether sender_ is set tells space() and feed() which way to go.
 * Callers alternate those two, then call finish(), which joins the thread before it touches the
 * pass itself.
 */
#include "cli/threads/counted_input.hpp"

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

// Enough for the reading to run ahead while a chunk is counted.
constexpr std::uint32_t kSlots = 4;

}  // namespace

CountedInput::CountedInput(std::int64_t header_length, bool one_thread)
    : pass_(std::make_unique<SetCountPass>(header_length)) {
    if (one_thread || system::processors_to_run_on() < 2) {
        chunk_ = std::make_unique<Chunk>();
        return;
    }
    relay_ = std::make_unique<ChunkRelay>(kSlots);
    sender_ = std::make_unique<RelaySender<kChunkSize>>(*relay_);
    counting_ = start_uninterrupted_thread([this] {
        while (ChunkRelay::Slot* slot = relay_->received()) {
            pass_->take(slot->bytes.data(), slot->bytes.data() + slot->length);
            relay_->done();
        }
    });
}

CountedInput::~CountedInput() {
    // Must come before the join: the thread may be asleep in received() and would otherwise never
    // end.
    if (relay_) relay_->stop();
    end_thread();
}

void CountedInput::end_thread() {
    if (counting_.joinable()) counting_.join();
}

Chunk* CountedInput::space() {
    return sender_ ? sender_->space() : chunk_.get();
}

bool CountedInput::feed(Bytes bytes) {
    if (sender_) return sender_->send(bytes.data(), bytes.size());
    pass_->take(bytes.data(), bytes.data() + bytes.size());
    return true;
}

const SetCount& CountedInput::finish() {
    if (relay_) {
        // Closing rather than stopping lets the thread count the slots still queued before it
        // ends.
        relay_->close();
        end_thread();
    }
    pass_->finish();
    return pass_->count();
}

}  // namespace textparts::cli
