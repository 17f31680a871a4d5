#pragma once

#include <cstdint>
#include <optional>

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "codec/pending_text.hpp"
#include "common/checked_text.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"

namespace textparts {

// Decodes the packed text of a set into `output` and checks that it is the text the encoder
// writes for the bytes it decodes to: any other text is damage the decoder passes over
// without a word. The decoded bytes are encoded again as they come and matched against the
// text read, which waits in a PendingText until then.
template <BufferSink Output>
class CheckedDecoding final : public CheckedTextSink {
  public:
    explicit CheckedDecoding(Output& output) : output_(output) {}

    bool write(OutBuffer& text) override {
        if (checked_ && !pending_.push(text.data.data(), static_cast<std::size_t>(text.held))) {
            checked_ = false;  // too far behind to keep up: the set goes unchecked here
        }
        return feed_.write(text);
    }
    bool finish() override {
        if (decoder_.finish() == Decoder::End::sink_failed) return false;
        (void)encoder_.finish();
        if (checked_ && !differs_ && !pending_.empty()) {
            mismatch_ = TextMismatch{pending_.matched(), -1, pending_.next_unmatched()};
        }
        return true;
    }
    [[nodiscard]] bool damaged() const override { return decoder_.end() == Decoder::End::damaged; }
    [[nodiscard]] std::optional<TextMismatch> mismatch() const override { return mismatch_; }
    [[nodiscard]] std::int64_t decoded_length() const override { return decoded_; }

  private:
    // The decoder's sink: the bytes go to the encoder, then to the output.
    struct Decoded {
        CheckedDecoding& check;
        bool write(OutBuffer& bytes) {
            check.decoded_ += bytes.held;
            check.encoder_.take(bytes.data.data(), bytes.data.data() + bytes.held);
            // Matched now rather than when the encoder's buffer fills: the text read then
            // waits for at most the decoder's buffer.
            check.matcher_.write(check.reencoded_);
            return check.output_.write(bytes);
        }
    };
    // The encoder's sink. What it writes is matched at once: its text is the same wherever
    // its buffer is written.
    struct Matcher {
        CheckedDecoding& check;
        bool write(OutBuffer& out) {
            check.match(out);
            out.held = 0;
            return true;
        }
    };
    using Decoder = DecoderDriver<Decoded>;

    void match(const OutBuffer& out) {
        if (checked_ && !differs_ &&
            !pending_.match(out.data.data(), static_cast<std::size_t>(out.held))) {
            differs_ = true;
            mismatch_ = TextMismatch{pending_.matched(), pending_.expected(), pending_.found()};
        }
    }

    Output& output_;
    OutBuffer bytes_;
    OutBuffer reencoded_;
    Decoded decoded_sink_{*this};
    Decoder decoder_{bytes_, decoded_sink_};
    FeedSink<Decoder> feed_{decoder_};
    Matcher matcher_{*this};
    EncoderDriver<Matcher> encoder_{reencoded_, matcher_};
    PendingText pending_;
    bool checked_ = true;
    bool differs_ = false;
    std::optional<TextMismatch> mismatch_;
    std::int64_t decoded_ = 0;
};

}  // namespace textparts
