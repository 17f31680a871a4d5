#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textparts::recovery {

// What a set and its recovery parts are made of, before any byte is coded.
struct RecoveryShape {
    int data_parts = 0;                  // K, 1 to 100
    int recovery_parts = 0;              // R, 1 to 100
    std::uint32_t part_size = 0;         // S: characters of every data part but the last
    std::uint32_t last_part_length = 0;  // characters of the last data part, 1 to S
    std::uint32_t manifest_length = 0;   // bytes of the manifest every recovery part carries
};

// Why a shape can't have recovery parts.
enum class LayoutFault : std::uint8_t {
    none,
    data_parts,        // K outside 1-100
    recovery_parts,    // R outside 1-100
    part_size,         // S outside 49-500,000,000
    last_part_length,  // outside 1-S
    no_room,           // a recovery part of S characters has no room beside the manifest
    too_few_bytes,     // R recovery parts can't carry one parity byte per codeword
    too_many_symbols,  // K data and P parity symbols exceed a GF(2^8) codeword (255)
};

std::string_view layout_fault_words(LayoutFault fault);

// Codeword j (0 <= j < S) is character j of every data part (a shorter last part is
// padded with zero bytes) and the byte at j of each of the P parity streams. The streams,
// S bytes each, are laid end to end; recovery part r carries the bytes
// [r * stride, r * stride + parity_length(r)) of them, stride = ceil(P * S / R) < S, so
// that it holds at most one symbol of any codeword.
class RecoveryLayout {
  public:
    static constexpr int kMaxDataParts = 100;
    static constexpr int kMaxRecoveryParts = 100;
    static constexpr int kMaxSymbols = 255;
    static constexpr std::uint32_t kMinPartSize = 49;
    static constexpr std::uint32_t kMaxPartSize = 500'000'000;
    // The text begins with this magic; then comes the packed text of the payload.
    static constexpr std::string_view kMagic = "ZQWR";
    // The payload: a version byte and the part's index, the manifest, the parity bytes,
    // then the CRC-32 of all of them.
    static constexpr std::uint32_t kPayloadOverhead = 2 + 4;

    static LayoutFault check(const RecoveryShape& shape);
    // A layout for a shape check() accepts.
    static std::optional<RecoveryLayout> make(const RecoveryShape& shape);

    // The most payload bytes whose packed text, behind the magic, fits in `characters`.
    static std::uint64_t payload_room(std::uint32_t characters);

    [[nodiscard]] const RecoveryShape& shape() const { return shape_; }
    [[nodiscard]] int data_parts() const { return shape_.data_parts; }
    [[nodiscard]] int recovery_parts() const { return shape_.recovery_parts; }
    [[nodiscard]] std::uint32_t part_size() const { return shape_.part_size; }
    [[nodiscard]] int parity_streams() const { return parity_streams_; }
    [[nodiscard]] std::uint32_t stride() const { return stride_; }
    [[nodiscard]] std::uint64_t parity_total() const {
        return std::uint64_t{shape_.part_size} * static_cast<std::uint64_t>(parity_streams_);
    }
    [[nodiscard]] std::uint64_t parity_offset(int recovery_part) const {
        return std::uint64_t{stride_} * static_cast<std::uint64_t>(recovery_part);
    }
    [[nodiscard]] std::uint32_t parity_length(int recovery_part) const;
    [[nodiscard]] std::uint64_t payload_length(int recovery_part) const {
        return kPayloadOverhead + shape_.manifest_length + parity_length(recovery_part);
    }
    [[nodiscard]] std::uint32_t data_length(int data_part) const {
        return data_part == shape_.data_parts - 1 ? shape_.last_part_length : shape_.part_size;
    }

    // The stated guarantee: with `intact` of the R recovery parts intact, any this many
    // lost or damaged data parts are rebuilt. Each recovery part lost takes at most one
    // parity symbol from each codeword, so P - (R - intact), and never below 0.
    [[nodiscard]] int guarantee(int intact) const;

  private:
    RecoveryShape shape_;
    int parity_streams_ = 0;
    std::uint32_t stride_ = 0;
};

}  // namespace textparts::recovery
