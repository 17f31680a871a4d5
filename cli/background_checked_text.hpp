#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "cli/relay.hpp"
#include "common/checked_text.hpp"
#include "common/chunk.hpp"

namespace textparts::cli {

// Hands the packed text a set check expands to `inner` (which decodes it, encodes the bytes
// again and matches the two) on a thread of its own once start() is called, so that the
// caller's thread reads and expands the parts meanwhile. Before that every call goes
// straight through. Damage the decoding comes upon on the thread stops it there and shows
// at finish() as text that differs from the encoder's, in the part where it stands. The
// thread never takes interruptions, so `inner`'s output must be one whose writes can't
// block for good.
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
    bool finish() override;
    [[nodiscard]] bool damaged() const override;
    [[nodiscard]] std::optional<TextMismatch> mismatch() const override;
    [[nodiscard]] std::int64_t decoded_length() const override;
    // Whether the thread's decoding came upon damage (the caller's: after finish()).
    [[nodiscard]] bool found_damage() const { return found_damage_; }

  private:
    void decode();

    CheckedTextSink& inner_;
    std::optional<Relay> relay_;
    std::optional<RelaySender> sender_;
    OutBuffer text_;  // the thread's
    std::atomic<bool> output_failed_{false};
    bool found_damage_ = false;  // the thread's until it has ended
    std::thread thread_;
};

}  // namespace textparts::cli
