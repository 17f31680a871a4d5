/*
 * Makes reproducible sets of parts for the recovery tests and drives the encoder and the rebuilder
 * over them. A set from make_set goes to encode, which turns its parts into parity and writes that
 * out as recovery part texts; rebuild takes those texts back in, with the data parts that survive,
 * and returns the lost ones. The set's layout ties the steps together, so all of them must be
 * given the same set. Checks here are non-fatal EXPECTs: a failure is reported in the calling test
 * while the helper carries on.
 */
#include "recovery_sets.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "recovery/rebuilder.hpp"
#include "recovery/rebuilder_parity.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_part_text.hpp"
#include "tests/support/string_sink.hpp"

namespace textparts::recovery::testing {

namespace {

// Characters a part body holds: packed text and pair symbols.
std::string random_characters(std::size_t count, std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 0x4D + 0x3F + 0x0F - 1);
    std::string text(count, '\0');
    for (char& c : text) {
        const int v = pick(random);
        // Three runs of v map to three byte ranges: 0x4D gives 0x7D, 0x4E gives 0xA1 and 0x8D
        // gives 0x21. The first run stops short of 0x7E, the end mark '~', and no blank or line
        // break comes out either.
        const int byte = v < 0x4E          ? 0x30 + v
                         : v < 0x4E + 0x3F ? 0xA1 + (v - 0x4E)
                                           : 0x21 + (v - 0x4E - 0x3F);
        c = static_cast<char>(byte);
    }
    return text;
}

using test::StringSink;
// The pointer borrows the string's storage, so the string must outlive it and stay unchanged.
const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

// The same arguments give the same set, since every random value is drawn from one generator in a
// fixed order: part texts, file hash, part hashes. Changing that order changes the set behind each
// seed.
MadeSet make_set(int data_parts, int recovery_parts, std::uint32_t part_size,
                 std::uint32_t last_part_length, unsigned seed) {
    std::mt19937 random(seed);
    MadeSet set{{}, {}, {}, {}};
    for (int i = 0; i < data_parts; ++i) {
        set.parts.push_back(
            random_characters(i == data_parts - 1 ? last_part_length : part_size, random));
    }
    Manifest& manifest = set.manifest;
    manifest.data_parts = data_parts;
    manifest.recovery_parts = recovery_parts;
    manifest.part_size = part_size;
    manifest.last_part_length = last_part_length;
    manifest.set_code = SetCode("0000");
    manifest.set_name = FixedString<Manifest::kMaxSetName>("my note_txt");
    manifest.file_size = 12345;
    manifest.file_name = FixedString<Manifest::kMaxFileName>("my note.txt");
    // The hashes are random bytes, not digests of the texts. Tests must take a part's hash from
    // the manifest; hashing its text would not match.
    for (auto& b : manifest.file_sha256) b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < data_parts; ++i) {
        for (auto& b : manifest.part_sha256[static_cast<std::size_t>(i)]) {
            b = static_cast<std::uint8_t>(random());
        }
    }
    // The layout needs the manifest's length, while the manifest needs the layout's parity stream
    // count. The length depends only on the names and the number of data parts, so it can be
    // worked out first and the manifest written last.
    const std::size_t length =
        manifest_length(manifest.set_name.size(), manifest.file_name.size(), data_parts);
    const auto layout =
        RecoveryLayout::make({data_parts, recovery_parts, part_size, last_part_length,
                              static_cast<std::uint32_t>(length)});
    EXPECT_TRUE(layout.has_value());
    if (layout) set.layout = *layout;
    manifest.parity_streams = set.layout.parity_streams();
    set.manifest_bytes.resize(length);
    EXPECT_EQ(write_manifest(manifest, set.manifest_bytes), length);
    return set;
}

// A piece must be at least 1, or the loops would not advance.
std::vector<std::string> encode(const MadeSet& set, std::size_t piece) {
    const RecoveryLayout& layout = set.layout;
    // Room for all parity streams at once, so a single pass over the data parts is enough.
    std::vector<std::uint8_t> parity(RecoveryEncoder::memory_for(layout, layout.parity_streams()));
    auto encoder = std::make_unique<RecoveryEncoder>(layout, 0, layout.parity_streams(), parity);
    for (const std::string& part : set.parts) {
        for (std::size_t at = 0; at < part.size(); at += piece) {
            const std::size_t n = std::min(piece, part.size() - at);
            encoder->take(bytes_of(part) + at, bytes_of(part) + at + n);
        }
        encoder->end_part();
    }
    EXPECT_EQ(encoder->finish(), RecoveryEncoder::Fault::none);
    std::vector<std::string> texts;
    auto out = std::make_unique<OutBuffer>();
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        std::string text;
        StringSink sink(text);
        RecoveryPartWriter<StringSink> writer(*out, sink, layout, r, set.manifest_bytes);
        // The part's parity: its stretch of the streams laid end to end.
        std::uint64_t at = layout.parity_offset(r);
        std::uint64_t left = layout.parity_length(r);
        while (left > 0) {
            const auto stream = static_cast<int>(at / layout.part_size());
            const auto within = static_cast<std::size_t>(at % layout.part_size());
            // A piece stops at the end of its stream. With a part size of 4000, at = 3900 and
            // piece 700, n is 100 if that much is left; the next round starts at 4000, which is
            // stream 1, offset 0.
            const std::size_t n = std::min<std::size_t>(
                {piece, static_cast<std::size_t>(left), layout.part_size() - within});
            writer.take_parity(encoder->stream(stream).data() + within, n);
            at += n;
            left -= n;
        }
        EXPECT_TRUE(writer.finish());
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string rewrapped(const std::string& text, std::size_t line) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += line) {
        out += text.substr(at, line);
        // Chunks 1, 4, 7 and so on get the extra space; the last chunk gets a line break too, even
        // when short.
        out += (at / line) % 3 == 1 ? " \r\n" : "\r\n";
    }
    return out;
}

Rebuilt rebuild(const MadeSet& set, const std::vector<std::string>& data,
                const std::vector<std::string>& recovery, const std::vector<int>& lost,
                const std::vector<bool>& intact, std::size_t piece, std::size_t first,
                std::size_t count) {
    const RecoveryLayout& layout = set.layout;
    // Clamping first keeps the subtraction from wrapping: with three lost parts, first = 1 and the
    // default count give 2, and first = 5 gives 0.
    const std::size_t rebuilt = std::min(count, lost.size() - std::min(first, lost.size()));
    std::vector<std::uint8_t> memory(Rebuilder::memory_for(layout, rebuilt));
    // std::vector<bool> has no array of bool to point a span at, so the flags are copied into one.
    std::unique_ptr<bool[]> flags(new bool[intact.size()]);
    for (std::size_t i = 0; i < intact.size(); ++i) flags[i] = intact[i];
    auto rebuilder = std::make_unique<Rebuilder>(
        layout, lost, std::span<const bool>(flags.get(), intact.size()), memory, first, count);
    Rebuilt result;
    result.can_rebuild = rebuilder->can_rebuild();
    result.missing = rebuilder->shortfall().missing;
    // A refused rebuild returns before any part is fed, with the shortfall filled in and no parts.
    if (!result.can_rebuild) return result;
    for (int i = 0; i < layout.data_parts(); ++i) {
        // The whole lost list is skipped, even when only a slice of it is rebuilt, so entries of
        // data for lost parts are never read.
        if (std::find(lost.begin(), lost.end(), i) != lost.end()) continue;
        EXPECT_TRUE(rebuilder->begin_data(i));
        const std::string& part = data[static_cast<std::size_t>(i)];
        for (std::size_t at = 0; at < part.size(); at += piece) {
            const std::size_t n = std::min(piece, part.size() - at);
            rebuilder->take(bytes_of(part) + at, bytes_of(part) + at + n);
        }
        EXPECT_TRUE(rebuilder->end_source()) << "data part " << i;
    }
    RebuilderParity parity(*rebuilder);
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        if (!intact[static_cast<std::size_t>(r)]) continue;
        EXPECT_TRUE(rebuilder->begin_recovery(r));
        // Each recovery part gets a fresh reader, which passes parity on to the rebuilder through
        // the adapter; begin_recovery comes before its first bytes and end_source after its
        // finish.
        auto reader = std::make_unique<RecoveryPartReader>(&parity);
        const std::string& text = recovery[static_cast<std::size_t>(r)];
        for (std::size_t at = 0; at < text.size(); at += piece) {
            const std::size_t n = std::min(piece, text.size() - at);
            reader->take(bytes_of(text) + at, bytes_of(text) + at + n);
        }
        EXPECT_EQ(reader->finish(), RecoveryPartReader::Fault::none) << "recovery part " << r;
        EXPECT_EQ(reader->index(), r);
        EXPECT_TRUE(rebuilder->end_source()) << "recovery part " << r;
    }
    result.complete = rebuilder->complete();
    for (std::size_t t = 0; t < rebuilt; ++t) {
        const auto bytes = rebuilder->rebuilt(t);
        // Copied into strings because the rebuilder and its memory end with this function.
        result.parts.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return result;
}

}  // namespace textparts::recovery::testing
