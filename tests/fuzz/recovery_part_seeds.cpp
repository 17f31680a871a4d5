/*
 * Encodes the parity of a small set of two text parts held in memory, then writes each of its two
 * recovery parts to disk in three forms, and the manifest bytes once. The layout comes before the
 * manifest's bytes, and both recovery parts' parity is finished before the first writer runs. Each
 * file starts with the byte from which the fuzz target picks its reader and slice size.
 */
#include "tests/fuzz/recovery_part_seeds.hpp"

#include <memory>
#include <string>
#include <vector>

#include "recovery/manifest.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_part_text.hpp"
#include "tests/support/files.hpp"
#include "tests/support/string_sink.hpp"

namespace textparts::fuzz {

namespace {

using TextSink = test::StringSink;

}  // namespace

void write_recovery_part_seeds(const std::filesystem::path& directory) {
    using namespace recovery;
    Manifest manifest;
    manifest.data_parts = 2;
    manifest.recovery_parts = 2;
    manifest.part_size = 1500;
    manifest.last_part_length = 700;
    manifest.set_code = SetCode("0000");
    manifest.set_name = FixedString<Manifest::kMaxSetName>("a_txt");
    manifest.file_size = 1000;
    manifest.file_name = FixedString<Manifest::kMaxFileName>("a.txt");
    const std::size_t length = manifest_length(5, 5, 2);
    const auto layout = RecoveryLayout::make({2, 2, 1500, 700, static_cast<std::uint32_t>(length)});
    if (!layout) return;
    // The stream count is known once the layout exists, and it has to be set before write_manifest
    // turns the fields into bytes.
    manifest.parity_streams = layout->parity_streams();
    std::vector<std::uint8_t> manifest_bytes(length);
    write_manifest(manifest, manifest_bytes);

    std::vector<std::uint8_t> parity(
        RecoveryEncoder::memory_for(*layout, layout->parity_streams()));
    auto encoder = std::make_unique<RecoveryEncoder>(*layout, 0, layout->parity_streams(), parity);
    const std::string parts[] = {std::string(1500, 'A') + "", std::string(700, '0')};
    // The parts go in by order, with lengths 1500 and 700 to match part_size and last_part_length
    // above.
    for (const std::string& part : parts) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data());
        encoder->take(bytes, bytes + part.size());
        encoder->end_part();
    }
    (void)encoder->finish();

    std::filesystem::create_directories(directory);
    auto out = std::make_unique<OutBuffer>();
    for (int r = 0; r < layout->recovery_parts(); ++r) {
        std::string text;
        TextSink sink(text);
        RecoveryPartWriter<TextSink> writer(*out, sink, *layout, r, manifest_bytes);
        const auto stream = encoder->stream(0);
        writer.take_parity(stream.data() + layout->parity_offset(r), layout->parity_length(r));
        (void)writer.finish();
        const std::string name = "part" + std::to_string(r);
        // 0x10 has its top bit clear and asks for slices of 17 bytes.
        test::write_file(directory / name, std::string(1, '\x10') + text);
        // Slices of 4 bytes, with a line break put in after 40 characters and another at the end.
        test::write_file(directory / (name + "_crlf"), std::string(1, '\x03') + text.substr(0, 40) +
                                                           "\r\n" + text.substr(40) + "\r\n");
        // Slices of one byte; the count constructor keeps the NUL, which a plain literal would
        // lose.
        test::write_file(directory / (name + "_cut"),
                         std::string(1, '\x00') + text.substr(0, text.size() / 2));
    }
    // The top bit alone sends the rest to the manifest check.
    test::write_file(
        directory / "manifest",
        std::string(1, '\x80') + std::string(manifest_bytes.begin(), manifest_bytes.end()));
}

}  // namespace textparts::fuzz
