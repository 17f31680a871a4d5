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
// text read: where it lies while its piece is taken, and the little the encoder has not
// reached by the end of the piece in a PendingText.
//
// The check holds for text of any length in the PendingText's fixed room. Text that agrees
// with the encoder's waits only for the bytes still in the decoder's buffer (at most 4/3
// characters each), the record being read and the piece being taken: the encoder writes
// each of its records as soon as it has the byte that ends it, and the end record as soon
// as the decoder has ended. So when the room runs out, the text kept already differs from
// the encoder's, and the difference is found in it, however long the encoder takes to
// write (a run that goes on for gigabytes) or however much follows it.
template <BufferSink Output>
class CheckedDecoding final : public CheckedTextSink {
  public:
    explicit CheckedDecoding(Output& output) : output_(output) {}

    bool write(OutBuffer& text) override {
        const std::uint8_t* const chars = text.data.data();
        const auto length = static_cast<std::size_t>(text.held);
        if (settled_) {
            // The encoder's text is complete: whatever comes now is more than it wrote.
            if (!differs_ && length > 0) mismatch_ = TextMismatch{pending_.matched(), -1, chars[0]};
            differs_ = differs_ || length > 0;
            text.held = 0;
            return true;
        }
        if (!differs_) pending_.lend(chars, length);
        const bool fed = feed_.write(text);
        // The bytes decoded so far are encoded now rather than when the decoder's buffer
        // fills, so that the text of this piece is matched where it lies and only the few
        // characters the encoder has not reached yet are kept.
        if (fed) encode_held();
        if (!differs_) (void)pending_.keep_lent();
        if (!fed) return false;
        return decoder_.end() != Decoder::End::done || settle();
    }
    bool finish() override { return settled_ ? output_taken_ : settle(); }
    [[nodiscard]] bool damaged() const override { return decoder_.end() == Decoder::End::damaged; }
    [[nodiscard]] std::optional<TextMismatch> mismatch() const override { return mismatch_; }
    [[nodiscard]] std::int64_t decoded_length() const override { return decoded_; }

  private:
    // The bounds the comment above relies on: a piece and the decoder's buffer are a chunk
    // each; the record at the front and the one being read keep fewer than kLongMarks '}'
    // as characters; a long stretch of '}' (a segment, and one of characters behind it)
    // comes from a record in the piece, or from one of kLongMarks * 77 bytes or more.
    static constexpr auto kChunk = static_cast<std::size_t>(kChunkSize);
    static constexpr std::size_t kRecord = PendingText::kLongMarks + 4;
    static_assert(PendingText::kBytes > kChunk + kChunk / 3 * 4 + 2 * kRecord);
    static constexpr std::size_t kLongStretches =
        kChunk / PendingText::kLongMarks + kChunk / (77 * PendingText::kLongMarks) + 2;
    static_assert(PendingText::kSegments > 2 * kLongStretches + 1);

    // The decoder's sink: the bytes go to the encoder, then to the output.
    struct Decoded {
        CheckedDecoding& check;
        bool write(OutBuffer& bytes) {
            check.decoded_ += bytes.held;
            check.encode_held();
            check.encoded_ = 0;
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

    // The bytes of the decoder's buffer the encoder has not taken yet go to it, and what it
    // writes for them is matched at once: the text read then waits for at most the bytes
    // the decoder holds in its core.
    void encode_held() {
        if (differs_ || bytes_.held == encoded_) return;
        encoder_.take(bytes_.data.data() + encoded_, bytes_.data.data() + bytes_.held);
        encoded_ = bytes_.held;
        matcher_.write(reencoded_);
    }
    void match(const OutBuffer& out) {
        if (!differs_ && !pending_.match(out.data.data(), static_cast<std::size_t>(out.held))) {
            differs_ = true;
            mismatch_ = TextMismatch{pending_.matched(), pending_.expected(), pending_.found()};
        }
    }
    // Once the text has ended (or at the finish): the last bytes go out, and the encoder
    // writes its end record, so that text still read is known to be more than it wrote.
    bool settle() {
        settled_ = true;
        output_taken_ = decoder_.finish() != Decoder::End::sink_failed;
        if (!output_taken_) return false;
        if (!differs_) (void)encoder_.finish();
        if (!differs_ && pending_.holds_text()) {
            differs_ = true;
            mismatch_ = TextMismatch{pending_.matched(), -1, pending_.next_unmatched()};
        }
        return true;
    }

    Output& output_;
    OutBuffer bytes_;
    std::int32_t encoded_ = 0;  // of the bytes `bytes_` holds, those the encoder has taken
    OutBuffer reencoded_;
    Decoded decoded_sink_{*this};
    Decoder decoder_{bytes_, decoded_sink_};
    FeedSink<Decoder> feed_{decoder_};
    Matcher matcher_{*this};
    EncoderDriver<Matcher> encoder_{reencoded_, matcher_};
    PendingText pending_;
    bool differs_ = false;
    bool settled_ = false;
    bool output_taken_ = true;
    std::optional<TextMismatch> mismatch_;
    std::int64_t decoded_ = 0;
};

}  // namespace textparts
