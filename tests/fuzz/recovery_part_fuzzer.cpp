// A recovery part's reader (recovery/recovery_part_text) and the manifest reader
// (recovery/manifest) on any input: never a read out of bounds; what they accept is what a
// writer would have written (the manifest writes back to the same bytes, the parity is the
// part's length); and a text reads the same in slices of any size as whole.
//
// Input: one byte, then the rest. Its top bit set: the rest is a manifest's bytes; clear: the
// rest is a recovery part's text, read in slices of (byte & 0x7F) + 1 bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "recovery/manifest.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"
#include "tests/fuzz/require.hpp"

namespace textparts::fuzz {

namespace {

class KeptParity : public recovery::ParitySink {
  public:
    void parity(const std::uint8_t* bytes, std::size_t count) override {
        kept.insert(kept.end(), bytes, bytes + count);
    }
    std::vector<std::uint8_t> kept;
};

void check_manifest(std::span<const std::uint8_t> bytes) {
    recovery::Manifest manifest;
    const recovery::ManifestReading reading = recovery::read_manifest(bytes, manifest);
    if (reading.fault != recovery::ManifestFault::none) return;
    TEXTPARTS_REQUIRE(reading.length <= bytes.size(), "a manifest longer than its bytes");
    std::vector<std::uint8_t> written(recovery::kMaxManifestLength);
    const std::size_t length = recovery::write_manifest(manifest, written);
    TEXTPARTS_REQUIRE(length == reading.length, "a manifest read writes back to another length");
    TEXTPARTS_REQUIRE(
        std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(length),
                   bytes.begin()),
        "a manifest read writes back to other bytes");
}

struct Read {
    recovery::RecoveryPartReader::Fault fault;
    std::vector<std::uint8_t> parity;
    int index;
};

Read read_text(std::span<const std::uint8_t> text, std::size_t slice) {
    KeptParity parity;
    auto reader = std::make_unique<recovery::RecoveryPartReader>(&parity);
    for (std::size_t at = 0; at < text.size(); at += slice) {
        reader->take(text.data() + at, text.data() + std::min(text.size(), at + slice));
    }
    const auto fault = reader->finish();
    if (fault == recovery::RecoveryPartReader::Fault::none) {
        const recovery::Manifest& manifest = reader->manifest();
        const auto bytes = reader->manifest_bytes();
        check_manifest(bytes);
        const auto layout = recovery::RecoveryLayout::make(
            {manifest.data_parts, manifest.recovery_parts, manifest.part_size,
             manifest.last_part_length, static_cast<std::uint32_t>(bytes.size())});
        TEXTPARTS_REQUIRE(layout.has_value(), "an accepted manifest without a layout");
        TEXTPARTS_REQUIRE(reader->index() >= 0 && reader->index() < manifest.recovery_parts,
                          "an accepted part outside its set");
        TEXTPARTS_REQUIRE(parity.kept.size() == layout->parity_length(reader->index()),
                          "an accepted part with parity of another length");
    }
    return {fault, std::move(parity.kept), reader->index()};
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts::fuzz;
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 0x80U) != 0) {
        check_manifest(rest);
        return 0;
    }
    const std::size_t slice = (data[0] & 0x7FU) + 1U;
    const Read sliced = read_text(rest, slice);
    const Read whole = read_text(rest, rest.size() + 1);
    TEXTPARTS_REQUIRE(sliced.fault == whole.fault, "slices change the verdict");
    if (whole.fault == textparts::recovery::RecoveryPartReader::Fault::none) {
        TEXTPARTS_REQUIRE(sliced.parity == whole.parity, "slices change the parity");
        TEXTPARTS_REQUIRE(sliced.index == whole.index, "slices change the index");
    }
    return 0;
}
