#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "cli/threads/relay.hpp"
#include "common/checked_text.hpp"
#include "common/chunk.hpp"

namespace textparts::cli {

// Chunk-sized slots of text between the two threads: the expander writes a chunk at a time,
// and the thread decodes each slot where it lies. Six rather than four wake each side a
// third less often (bench/README.md); the join with a checksum stays below 8 MiB.
inline constexpr std::uint32_t kTextSlots = 6;

// Hands the packed text a set check expands to `inner` (which decodes it, encodes the bytes
// again and matches the two) on a thread of its own once start() is called, so that the
// caller's thread reads and expands the parts meanwhile. Before that every call goes
// straight through. Damage the decoding comes upon on the thread stops the decoding and
// the matching there: found_damage() then says so, and in which part, where the check that
// decodes inline would have stopped with a fault. The thread never takes interruptions, so
// `inner`'s output must be one whose writes can't block for good.
class BackgroundCheckedText final : public CheckedTextSink {
  public:
    explicit BackgroundCheckedText(CheckedTextSink& inner) : inner_(inner) {}
    // Stops the thread without decoding what is still queued.
    ~BackgroundCheckedText() override;
    BackgroundCheckedText(const BackgroundCheckedText&) = delete;
    BackgroundCheckedText& operator=(const BackgroundCheckedText&) = delete;

    // From now on `inner` is the thread's alone, until finish() or stop(); nothing changes
    // when no thread can be started.
    void start();
    // Ends the thread, with whatever it has not decoded yet; `inner` is the caller's again.
    void stop();

    bool write(OutBuffer& text) override;
    // The slot the next write fills, waiting for one to be free: the expander writes into
    // it, and write() sends it without a copy.
    OutBuffer* next_text_buffer() override;
    bool finish() override;
    [[nodiscard]] bool damaged() const override;
    [[nodiscard]] std::optional<TextMismatch> mismatch() const override;
    [[nodiscard]] std::int64_t decoded_length() const override;
    // The part whose bytes are being fed; damage is told by it.
    void set_part(int part) { part_ = part; }
    // Whether the thread's decoding came upon damage, and in text written while which part
    // was fed (the caller's: after finish() or stop()). The check's match of the text is
    // then of no account.
    [[nodiscard]] bool found_damage() const { return found_damage_; }
    [[nodiscard]] int damaged_part() const { return damaged_part_; }

  private:
    void decode();

    CheckedTextSink& inner_;
    // The turns of a relay over slots that are the decoding's own buffers, so that the
    // thread decodes the text in the slot it came in rather than a copy of it.
    std::optional<RelayTurns> turns_;
    std::unique_ptr<OutBuffer[]> slots_;
    std::atomic<bool> output_failed_{false};
    int part_ = 0;
    // The part fed as each slot was sent, and the characters it holds (a slot the
    // expander wrote into is emptied as every written buffer is).
    std::array<int, kTextSlots> slot_parts_{};
    std::array<std::int32_t, kTextSlots> slot_lengths_{};
    bool found_damage_ = false;  // the thread's until it has ended
    int damaged_part_ = -1;
    std::thread thread_;
};

}  // namespace textparts::cli
