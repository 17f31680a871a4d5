#include "cli/threads/background_checked_text.hpp"

#include <cstring>
#include <system_error>

#include "cli/system/interruption.hpp"

namespace textparts::cli {

BackgroundCheckedText::~BackgroundCheckedText() {
    stop();
}

void BackgroundCheckedText::start() {
    if (turns_) return;
    turns_.emplace(kTextSlots);
    slots_ = std::make_unique_for_overwrite<OutBuffer[]>(kTextSlots);
    try {
        thread_ = start_uninterrupted_thread([this] { decode(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller's thread decodes.
        slots_.reset();
        turns_.reset();
    }
}

void BackgroundCheckedText::stop() {
    if (!thread_.joinable()) return;
    turns_->stop();
    thread_.join();
}

bool BackgroundCheckedText::write(OutBuffer& text) {
    if (!thread_.joinable()) return inner_.write(text);
    if (text.held == 0) return !output_failed_.load(std::memory_order_relaxed);
    // A chunk at most, so one slot each, tagged once the thread has given it back.
    const std::optional<std::uint32_t> at = turns_->vacant();
    if (!at) return false;
    slot_parts_[*at] = part_;
    slot_lengths_[*at] = text.held;
    OutBuffer& slot = slots_[*at];
    if (&text != &slot)
        std::memcpy(slot.data.data(), text.data.data(), static_cast<std::size_t>(text.held));
    text.held = 0;
    turns_->send();
    return !turns_->stopped() && !output_failed_.load(std::memory_order_relaxed);
}

OutBuffer* BackgroundCheckedText::next_text_buffer() {
    if (!thread_.joinable()) return nullptr;
    const std::optional<std::uint32_t> at = turns_->vacant();
    if (!at) return nullptr;
    OutBuffer& slot = slots_[*at];
    slot.held = 0;
    return &slot;
}

bool BackgroundCheckedText::finish() {
    if (thread_.joinable()) {
        turns_->close();
        thread_.join();
    }
    if (output_failed_) return false;
    return inner_.finish();
}

bool BackgroundCheckedText::damaged() const {
    // Asked when a write fails: on the thread that is the output, as damage shows later.
    return turns_ ? false : inner_.damaged();
}

std::optional<TextMismatch> BackgroundCheckedText::mismatch() const {
    return inner_.mismatch();
}

std::int64_t BackgroundCheckedText::decoded_length() const {
    return inner_.decoded_length();
}

void BackgroundCheckedText::decode() {
    while (const std::optional<std::uint32_t> at = turns_->received()) {
        const int part = slot_parts_[*at];
        OutBuffer& slot = slots_[*at];
        slot.held = slot_lengths_[*at];
        const bool written = found_damage_ || inner_.write(slot);
        turns_->done();
        if (written) continue;
        if (inner_.damaged()) {
            // Nothing that follows is decoded, as the inline check stops there.
            found_damage_ = true;
            damaged_part_ = part;
            continue;
        }
        output_failed_ = true;
        // The caller's next write finds the relay stopped and fails.
        turns_->stop();
        return;
    }
}

}  // namespace textparts::cli
