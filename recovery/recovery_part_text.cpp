/*
 * Checks a recovery part's text as it streams in, holding only the manifest and a few small
 * fields. take() passes characters through the gatherer to text(), which matches the magic and
 * feeds the rest to the decoder; the decoder's sink calls payload(), which walks the stages head,
 * manifest, parity and CRC. The first fault recorded stays and stops further reading. finish() has
 * to come last, since only then can missing text or a wrong CRC be told.
 */
#include "recovery/recovery_part_text.hpp"

#include <algorithm>
#include <cstring>

namespace textparts::recovery {

namespace {

// Seven bytes, with the length in the last two; payload() reads it at offset 5, so the two must
// change together.
constexpr std::size_t kManifestHead = 4 + 1 + 2;  // magic, version, length

// Folds the bytes in from the highest down: 2C 01 with width 2 gives 0x012C, which is 300. A width
// above 4 would not fit the result.
std::uint32_t little_endian(const std::uint8_t* at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

}  // namespace

void RecoveryPartReader::take(const std::uint8_t* begin, const std::uint8_t* end) {
    gather_text_.feed(begin, end,
                      [this](const std::uint8_t* at, std::size_t count) { text(at, count); });
}

void RecoveryPartReader::text(const std::uint8_t* at, std::size_t count) {
    if (fault_ != Fault::none) return;
    if (stage_ == Stage::magic) {
        // The magic is matched one character at a time because a piece may end in the middle of
        // it; magic_seen_ carries the position over to the next call.
        while (count > 0 && magic_seen_ < RecoveryLayout::kMagic.size()) {
            if (*at != static_cast<std::uint8_t>(RecoveryLayout::kMagic[magic_seen_])) {
                fail(Fault::magic);
                return;
            }
            ++magic_seen_;
            ++at;
            --count;
        }
        if (magic_seen_ < RecoveryLayout::kMagic.size()) return;
        stage_ = Stage::head;
    }
    // Nothing left is no fault, even after the end mark; the test below is only for real
    // characters.
    if (count == 0) return;
    if (ended_) {
        fail(Fault::trailing);
        return;
    }
    const std::uint8_t* stop = decoder_.take(at, at + count);
    // fail() keeps an earlier fault, so one that payload() set during this call is not replaced by
    // the decoder's state.
    if (decoder_.end() == DecoderDriver<PayloadSink>::End::damaged) fail(Fault::text);
    if (decoder_.end() == DecoderDriver<PayloadSink>::End::done) {
        ended_ = true;
        // The decoder stopped at the end mark before the piece ran out, so characters follow it.
        if (stop != at + count) fail(Fault::trailing);
    }
}

// Copies no more than is still missing and returns how much that was; the caller keeps the rest
// for the next stage. With want 2, held 1 and 10 bytes on offer it takes 1. held must not exceed
// want, or the subtraction wraps.
std::size_t RecoveryPartReader::gather(std::uint8_t* into, std::size_t& held, std::size_t want,
                                       const std::uint8_t* bytes, std::size_t count) {
    const std::size_t taken = std::min(count, want - held);
    std::memcpy(into + held, bytes, taken);
    held += taken;
    return taken;
}

bool RecoveryPartReader::payload(const std::uint8_t* bytes, std::size_t count) {
    // One piece may span several stages, so each round serves the current stage and moves on by
    // what it took. A false result tells the decoder's sink to stop.
    while (count > 0 && fault_ == Fault::none) {
        std::size_t taken = 0;
        switch (stage_) {
            // text() leaves the magic stage before the decoder gets its first byte, so the head is
            // the earliest stage met here.
            case Stage::magic:
            case Stage::head:
                taken = gather(small_.data(), small_count_, 2, bytes, count);
                if (small_count_ == 2) {
                    if (small_[0] != kPayloadVersion) fail(Fault::version);
                    index_ = small_[1];
                    // The running CRC starts with these two bytes, then takes the manifest and the
                    // parity in payload order.
                    crc_ = crc32_update(0, small_.data(), 2);
                    // small_ is used again for the four CRC bytes, so its count has to start over.
                    small_count_ = 0;
                    stage_ = Stage::manifest;
                }
                break;
            case Stage::manifest: {
                // The manifest is gathered in two steps: its 7-byte head, then up to the length
                // the head states. For a length of 300 the second step wants 293 more bytes.
                std::size_t want = kManifestHead;
                if (held_count_ >= kManifestHead) {
                    want = little_endian(held_.data() + 5, 2);
                    // A want below the held count would wrap in gather(), and one above the
                    // buffer's size would write past it.
                    if (want < kManifestHead || want > held_.size()) want = kManifestHead;
                }
                taken = gather(held_.data(), held_count_, want, bytes, count);
                if (held_count_ == kManifestHead && want == kManifestHead) {
                    // The head is in: its magic, version and length decide how much follows.
                    const std::uint32_t length = little_endian(held_.data() + 5, 2);
                    Manifest probe;
                    // Truncated is the answer hoped for here: the head was accepted and only the
                    // rest is lacking. Another fault rejects the manifest before more of it is
                    // gathered.
                    const ManifestReading reading = read_manifest(
                        std::span<const std::uint8_t>(held_).first(held_count_), probe);
                    if (reading.fault != ManifestFault::truncated || length <= kManifestHead ||
                        length > held_.size()) {
                        manifest_fault_ = reading.fault == ManifestFault::truncated
                                              ? ManifestFault::length
                                              : reading.fault;
                        fail(Fault::manifest);
                    }
                } else if (held_count_ == want && manifest_read()) {
                    stage_ = Stage::parity;
                    if (parity_left_ == 0) stage_ = Stage::crc;
                }
                break;
            }
            case Stage::parity:
                taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, parity_left_));
                crc_ = crc32_update(crc_, bytes, taken);
                if (sink_ != nullptr) sink_->parity(bytes, taken);
                parity_left_ -= taken;
                if (parity_left_ == 0) stage_ = Stage::crc;
                break;
            case Stage::crc:
                // These bytes stay out of crc_, since they are the value it is compared with in
                // finish().
                taken = gather(small_.data(), small_count_, 4, bytes, count);
                if (small_count_ == 4) stage_ = Stage::over;
                break;
            case Stage::over:
                // Nothing is taken here; the fault is what ends the loop.
                fail(Fault::length);
                break;
        }
        bytes += taken;
        count -= taken;
    }
    return fault_ == Fault::none;
}

bool RecoveryPartReader::manifest_read() {
    const ManifestReading reading =
        read_manifest(std::span<const std::uint8_t>(held_).first(held_count_), manifest_);
    // The manifest has to fill exactly the bytes its head announced; a shorter reading counts as a
    // length fault.
    if (reading.fault != ManifestFault::none || reading.length != held_count_) {
        manifest_fault_ =
            reading.fault == ManifestFault::none ? ManifestFault::length : reading.fault;
        fail(Fault::manifest);
        return false;
    }
    manifest_length_ = reading.length;
    // The index came before the manifest, so it can't be checked until the set's number of parts
    // is known.
    if (index_ >= manifest_.recovery_parts) {
        fail(Fault::index);
        return false;
    }
    crc_ = crc32_update(crc_, held_.data(), manifest_length_);
    const RecoveryShape shape{manifest_.data_parts, manifest_.recovery_parts, manifest_.part_size,
                              manifest_.last_part_length,
                              static_cast<std::uint32_t>(manifest_length_)};
    // read_manifest has held the counts to this layout already.
    const auto layout = RecoveryLayout::make(shape);
    // The layout, not the text, says how much parity to expect, so the last part's shorter stretch
    // is accounted for.
    parity_left_ = layout ? layout->parity_length(index_) : 0;
    return true;
}

RecoveryPartReader::Fault RecoveryPartReader::finish() {
    gather_text_.flush([this](const std::uint8_t* at, std::size_t count) { text(at, count); });
    if (fault_ != Fault::none) return fault_;
    if (stage_ == Stage::magic) {
        // Empty input counts as truncated, while a beginning such as "ZQ" counts as a wrong magic.
        fail(magic_seen_ == 0 ? Fault::truncated : Fault::magic);
        return fault_;
    }
    const auto end = decoder_.finish();
    // A fault that payload() records while the decoder finishes says more than the decoder's end
    // state, so it is answered first.
    if (fault_ != Fault::none) return fault_;
    if (end == DecoderDriver<PayloadSink>::End::damaged) fail(Fault::text);
    // Both are needed: the end mark may come before the payload is complete, and a complete
    // payload may lack its end mark.
    if (!ended_ || stage_ != Stage::over) fail(Fault::truncated);
    if (fault_ == Fault::none && little_endian(small_.data(), 4) != crc_) fail(Fault::checksum);
    return fault_;
}

}  // namespace textparts::recovery
