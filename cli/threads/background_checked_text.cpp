#include "cli/threads/background_checked_text.hpp"

#include <system_error>

#include "cli/system/interruption.hpp"

namespace textparts::cli {

BackgroundCheckedText::~BackgroundCheckedText() {
    stop();
}

void BackgroundCheckedText::start() {
    if (relay_) return;
    relay_.emplace(kTextSlots);
    sender_.emplace(*relay_);
    try {
        thread_ = start_uninterrupted_thread([this] { decode(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller's thread decodes.
        sender_.reset();
        relay_.reset();
    }
}

void BackgroundCheckedText::stop() {
    if (!thread_.joinable()) return;
    relay_->stop();
    thread_.join();
}

bool BackgroundCheckedText::write(OutBuffer& text) {
    if (!thread_.joinable()) return inner_.write(text);
    if (text.held == 0) return !output_failed_.load(std::memory_order_relaxed);
    // A chunk at most, so one slot each, tagged once the thread has given it back.
    if (sender_->space() == nullptr) return false;
    slot_parts_[sent_++ % kTextSlots] = part_;
    const bool sent = sender_->send(text.data.data(), static_cast<std::size_t>(text.held));
    text.held = 0;
    return sent && !output_failed_.load(std::memory_order_relaxed);
}

bool BackgroundCheckedText::finish() {
    if (thread_.joinable()) {
        relay_->close();
        thread_.join();
    }
    if (output_failed_) return false;
    return inner_.finish();
}

bool BackgroundCheckedText::damaged() const {
    // Asked when a write fails: on the thread that is the output, as damage shows later.
    return relay_ ? false : inner_.damaged();
}

std::optional<TextMismatch> BackgroundCheckedText::mismatch() const {
    return inner_.mismatch();
}

std::int64_t BackgroundCheckedText::decoded_length() const {
    return inner_.decoded_length();
}

void BackgroundCheckedText::decode() {
    while (const ChunkRelay::Slot* slot = relay_->received()) {
        const int part = slot_parts_[received_++ % kTextSlots];
        text_.held = 0;
        if (!found_damage_) text_.append(slot->bytes.data(), slot->length);
        relay_->done();
        if (found_damage_ || inner_.write(text_)) continue;
        if (inner_.damaged()) {
            // Nothing that follows is decoded, as the inline check stops there.
            found_damage_ = true;
            damaged_part_ = part;
            continue;
        }
        output_failed_ = true;
        // The caller's next write finds the relay stopped and fails.
        relay_->stop();
        return;
    }
}

}  // namespace textparts::cli
