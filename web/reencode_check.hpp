#pragma once

#include <cstdint>
#include <optional>

#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "web/pending_text.hpp"

namespace textparts::web {

// The text read must be the text the encoder writes for the bytes it decodes to: any other
// text is damage the decoder passes over without a word. The decoded bytes are encoded
// again as they come and matched against the text read.
class ReencodeCheck {
  public:
    void reset() {
        reencoded_.held = 0;
        encoder_.emplace(reencoded_, matcher_);
        pending_ = PendingText();
        checked_ = true;
        differs_ = false;
    }
    void read(const OutBuffer& text) {
        if (checked_ && !pending_.push(text.data.data(), static_cast<std::size_t>(text.held))) {
            checked_ = false;  // too far behind to keep up: the set goes unchecked here
        }
    }
    void decoded(const std::uint8_t* bytes, std::int32_t length) {
        encoder_->take(bytes, bytes + length);
    }
    // After the end mark: true when the whole text read is the encoder's text.
    bool finish() {
        (void)encoder_->finish();
        if (checked_ && !pending_.empty()) differs_ = true;
        return !differs_;
    }
    // The first character of the text read that the encoder does not write.
    [[nodiscard]] std::int64_t first_difference() const { return pending_.matched(); }

  private:
    // The encoder's sink. What it writes is matched at once: its text is the same wherever
    // its buffer is written.
    class Matcher {
      public:
        explicit Matcher(ReencodeCheck& check) : check_(check) {}
        bool write(OutBuffer& out) {
            check_.match(out);
            out.held = 0;
            return true;
        }

      private:
        ReencodeCheck& check_;
    };

    void match(const OutBuffer& out) {
        if (checked_ && !differs_ &&
            !pending_.match(out.data.data(), static_cast<std::size_t>(out.held))) {
            differs_ = true;
        }
    }

    OutBuffer reencoded_;
    Matcher matcher_{*this};
    std::optional<EncoderDriver<Matcher>> encoder_;
    PendingText pending_;
    bool checked_ = true;
    bool differs_ = false;
};

}  // namespace textparts::web
