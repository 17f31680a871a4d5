#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "recovery/characters.hpp"
#include "recovery/checksum32.hpp"
#include "recovery/manifest.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {

inline constexpr std::uint8_t kPayloadVersion = 1;

// Writes one recovery part's text: "ZQWR", then the packed text (the data parts' own
// encoding, three bytes to four characters) of its payload: the version and the part's
// index, the manifest, the part's parity bytes and the CRC-32 of all of them; the end mark
// closes it. The parity comes in pieces of any size; `out` starts empty.
template <BufferSink Sink>
class RecoveryPartWriter {
  public:
    RecoveryPartWriter(OutBuffer& out, Sink& sink, const RecoveryLayout& layout, int index,
                       std::span<const std::uint8_t> manifest)
        : driver_(out, sink), parity_left_(layout.parity_length(index)) {
        out.append(reinterpret_cast<const std::uint8_t*>(RecoveryLayout::kMagic.data()),
                   static_cast<std::int32_t>(RecoveryLayout::kMagic.size()));
        const std::array<std::uint8_t, 2> head{kPayloadVersion, static_cast<std::uint8_t>(index)};
        put(head.data(), head.size());
        put(manifest.data(), manifest.size());
    }

    void take_parity(const std::uint8_t* bytes, std::size_t count) {
        parity_left_ -= static_cast<std::int64_t>(count);
        put(bytes, count);
    }
    // False when the parity was not the part's length or the sink failed.
    [[nodiscard]] bool finish() {
        if (parity_left_ != 0) return false;
        std::array<std::uint8_t, 4> crc{};
        for (std::size_t i = 0; i < crc.size(); ++i)
            crc[i] = static_cast<std::uint8_t>(crc_ >> (8 * i));
        driver_.take(crc.data(), crc.data() + crc.size());
        return driver_.finish();
    }

  private:
    void put(const std::uint8_t* bytes, std::size_t count) {
        crc_ = crc32_update(crc_, bytes, count);
        driver_.take(bytes, bytes + count);
    }

    EncoderDriver<Sink> driver_;
    std::int64_t parity_left_;
    std::uint32_t crc_ = 0;
};

// Takes a recovery part's parity bytes as the reader finds them; they are the part's only
// once finish() has found its CRC-32 right.
class ParitySink {
  public:
    virtual ~ParitySink() = default;
    ParitySink() = default;
    ParitySink(const ParitySink&) = delete;
    ParitySink& operator=(const ParitySink&) = delete;
    virtual void parity(const std::uint8_t* bytes, std::size_t count) = 0;
};

// Reads one recovery part's text in pieces of any size, skipping CR, LF and spaces, and
// checks all of it: the magic, the packed text, the payload's version, the manifest (strictly,
// see read_manifest), the parity's length and the CRC-32, and that only skipped bytes follow
// the end mark. Holds about 220 KB; opens no file and never allocates.
class RecoveryPartReader {
  public:
    enum class Fault : std::uint8_t {
        none,
        magic,      // does not begin with "ZQWR"
        text,       // the packed text is damaged
        truncated,  // the text or its payload ends too soon
        version,    // a payload version this reader doesn't know
        manifest,   // see manifest_fault()
        index,      // the part's index is not one of its set's
        length,     // more payload than the manifest gives the part
        checksum,   // the CRC-32 does not match
        trailing,   // characters after the end mark
    };

    explicit RecoveryPartReader(ParitySink* sink = nullptr)
        : sink_(sink), payload_(*this), decoder_(out_, payload_) {}

    void take(const std::uint8_t* begin, const std::uint8_t* end);
    Fault finish();

    [[nodiscard]] Fault fault() const { return fault_; }
    [[nodiscard]] ManifestFault manifest_fault() const { return manifest_fault_; }
    // Once finish() answered none.
    [[nodiscard]] const Manifest& manifest() const { return manifest_; }
    [[nodiscard]] std::span<const std::uint8_t> manifest_bytes() const {
        return std::span<const std::uint8_t>(held_).first(manifest_length_);
    }
    [[nodiscard]] int index() const { return index_; }

  private:
    // The decoder's writes: the payload, in order.
    class PayloadSink {
      public:
        explicit PayloadSink(RecoveryPartReader& reader) : reader_(reader) {}
        bool write(OutBuffer& out) {
            const bool fine = reader_.payload(out.data.data(), static_cast<std::size_t>(out.held));
            out.held = 0;
            return fine;
        }

      private:
        RecoveryPartReader& reader_;
    };

    enum class Stage : std::uint8_t { magic, head, manifest, parity, crc, over };

    void text(const std::uint8_t* at, std::size_t count);
    bool payload(const std::uint8_t* bytes, std::size_t count);
    std::size_t gather(std::uint8_t* into, std::size_t& held, std::size_t want,
                       const std::uint8_t* bytes, std::size_t count);
    bool manifest_read();
    void fail(Fault fault) {
        if (fault_ == Fault::none) fault_ = fault;
    }

    ParitySink* sink_;
    PayloadSink payload_;
    OutBuffer out_;
    DecoderDriver<PayloadSink> decoder_;
    CharacterGather gather_text_;
    Stage stage_ = Stage::magic;
    std::size_t magic_seen_ = 0;
    // The head, the manifest and the CRC are gathered here before they are read.
    std::array<std::uint8_t, kMaxManifestLength> held_{};
    std::size_t held_count_ = 0;
    std::array<std::uint8_t, 4> small_{};  // the head, then the CRC
    std::size_t small_count_ = 0;
    std::size_t manifest_length_ = 0;
    std::uint64_t parity_left_ = 0;
    std::uint32_t crc_ = 0;
    int index_ = -1;
    Manifest manifest_;
    ManifestFault manifest_fault_ = ManifestFault::none;
    Fault fault_ = Fault::none;
    bool ended_ = false;  // the end mark was read
};

}  // namespace textparts::recovery
