/*
 * Feeds damaged, cut and unusual gzip streams to the reader and checks the fault it names and the
 * bytes it lets through. A small valid stream with a bare header is the base; helpers set flag
 * bits, insert header fields or change bytes near the end, and a table pairs each change with its
 * expected fault. Other tests cut a stream at each length, add legal optional fields, and damage a
 * stream longer than one buffer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compress/gzip_faults.hpp"
#include "tests/compress/gzip_runs.hpp"

namespace textparts::test {
namespace {

using ReaderEnd = GzipReaderDriver<RecordedWrites>::End;

constexpr std::size_t kHeader = 10;  // without a name
// The CRC-32 and then the input's length, four bytes each, lowest byte first.
constexpr std::size_t kTrailer = 8;

// The empty name keeps the header at kHeader bytes, which the offsets below count on. The text is
// 26 bytes, so the length field reads 1A 00 00 00.
std::string sound_stream() {
    return gzip_bytes("hello, hello, hello world\n", {"", 1234}).stream;
}

// Byte 3 holds the header's flags. Setting a bit does not add the field it announces, so callers
// insert that themselves.
std::string with_flag(std::string stream, char flag) {
    stream[3] = static_cast<char>(stream[3] | flag);
    return stream;
}

std::string inserted_after_header(const std::string& stream, const std::string& field) {
    return std::string(stream).insert(kHeader, field);
}

struct HostileCase {
    const char* label;
    std::function<std::string(const std::string&)> change;
    GzipFault fault;
};

std::vector<HostileCase> hostile_cases() {
    // Counts from the end, so the size of the compressed data does not matter: 8 is the CRC's
    // first byte, 5 its last, 4 the length's first and 1 its top. The change is a fault only if
    // the byte was not already 'X'.
    const auto set_byte = [](std::size_t at_from_end, char value) {
        return [at_from_end, value](const std::string& s) {
            std::string changed = s;
            changed[changed.size() - at_from_end] = value;
            return changed;
        };
    };
    // After the trailer both magic bytes are needed to name a second member. A lone 0x1F, at the
    // end or before some other byte, counts as trailing bytes, so the reader can't decide on the
    // first byte.
    return {
        {"first magic byte",
         [](const std::string& s) { return std::string(s).replace(0, 1, "\x1e"); },
         GzipFault::bad_header},
        {"second magic byte",
         [](const std::string& s) { return std::string(s).replace(1, 1, "\x8c"); },
         GzipFault::bad_header},
        {"zlib's header",
         [](const std::string&) { return std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8); },
         GzipFault::bad_header},
        {"method 7", [](const std::string& s) { return std::string(s).replace(2, 1, "\x07"); },
         GzipFault::bad_header},
        {"reserved flag 0x20", [](const std::string& s) { return with_flag(s, 0x20); },
         GzipFault::bad_header},
        {"reserved flag 0x80",
         [](const std::string& s) { return with_flag(s, static_cast<char>(0x80)); },
         GzipFault::bad_header},
        {"header CRC wrong",
         [](const std::string& s) {
             // The flag promises two CRC bytes; zeros stand there instead of the header's real
             // value.
             return inserted_after_header(with_flag(s, 0x02), std::string(2, '\0'));
         },
         GzipFault::bad_header},
        {"name longer than any file's",
         [](const std::string& s) {
             return inserted_after_header(with_flag(s, 0x08), std::string(1100, 'n') + '\0');
         },
         GzipFault::name_too_long},
        {"name one byte too long",
         [](const std::string& s) {
             // The final NUL ends the name, so this is one letter past the limit, the tightest
             // case that must fail.
             return inserted_after_header(with_flag(s, 0x08),
                                          std::string(gzip::kMaxHeaderName + 1, 'n') + '\0');
         },
         GzipFault::name_too_long},
        {"invalid block type",
         [](const std::string& s) {
             // One byte replaces all the compressed data: the lowest bit of 0x07 marks the last
             // block and the next two give type 3, which deflate reserves.
             return std::string(s).replace(kHeader, s.size() - kHeader - kTrailer, "\x07");
         },
         GzipFault::bad_data},
        {"CRC-32 changed", set_byte(kTrailer, 'X'), GzipFault::bad_crc},
        {"CRC-32's last byte changed", set_byte(kTrailer - 3, 'X'), GzipFault::bad_crc},
        {"length changed", set_byte(4, 'X'), GzipFault::bad_length},
        {"length's top byte changed", set_byte(1, 'X'), GzipFault::bad_length},
        {"a byte after it", [](const std::string& s) { return s + "x"; },
         GzipFault::trailing_bytes},
        {"a NUL after it", [](const std::string& s) { return s + '\0'; },
         GzipFault::trailing_bytes},
        {"zeros after it", [](const std::string& s) { return s + std::string(512, '\0'); },
         GzipFault::trailing_bytes},
        {"a lone first magic byte after it", [](const std::string& s) { return s + "\x1f"; },
         GzipFault::trailing_bytes},
        {"a first magic byte and another after it",
         [](const std::string& s) { return s + "\x1f\x8c"; }, GzipFault::trailing_bytes},
        {"the magic after it", [](const std::string& s) { return s + "\x1f\x8b"; },
         GzipFault::second_member},
        {"a second member", [](const std::string& s) { return s + s; }, GzipFault::second_member},
        {"nothing", [](const std::string&) { return std::string(); }, GzipFault::truncated},
        {"the trailer missing",
         [](const std::string& s) { return s.substr(0, s.size() - kTrailer); },
         GzipFault::truncated},
    };
}

// Each fault is named as itself whatever the pieces, and a refused stream's last buffer never
// reaches the sink (these streams are shorter than a buffer, so nothing does).
TEST(GzipHostile, EachFaultNamedInPiecesOfAnySize) {
    const std::string sound = sound_stream();
    for (const HostileCase& c : hostile_cases()) {
        const std::string stream = c.change(sound);
        for (const std::size_t piece :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
            const std::vector<std::size_t> pieces =
                piece == 0 ? std::vector<std::size_t>{} : even_pieces(stream.size(), piece);
            const Gunzipped back = gunzip_bytes(stream, pieces);
            EXPECT_EQ(back.fault, c.fault)
                << c.label << ", pieces of " << piece << ": " << gzip_fault_words(back.fault);
            EXPECT_EQ(back.end, ReaderEnd::damaged) << c.label;
            // Holds for faults behind a complete, matching trailer as well: the decoded text must
            // be held back until the stream is known to end there.
            EXPECT_TRUE(back.bytes.empty()) << c.label;
        }
    }
}

// A stream cut anywhere is truncated, never taken for another fault or for a whole one.
TEST(GzipHostile, EveryPrefixIsTruncated) {
    // The name puts cuts inside a header field too, besides the fixed header, the data and the
    // trailer. Length 0 is included and the whole stream is not.
    const std::string sound = gzip_bytes(prose(3000, 1), {"name.txt", 99}).stream;
    for (std::size_t length = 0; length < sound.size(); ++length) {
        const Gunzipped back = gunzip_bytes(sound.substr(0, length));
        ASSERT_EQ(back.fault, GzipFault::truncated) << length << " of " << sound.size();
        ASSERT_EQ(back.end, ReaderEnd::damaged) << length;
    }
}

// Header fields a writer may set and RFC 1952 allows are taken: FTEXT, FEXTRA, FCOMMENT, and
// a header CRC that matches.
TEST(GzipHostile, OptionalHeaderFieldsAreTaken) {
    const std::string sound = sound_stream();
    const std::string header_crc_of_ten = [&] {
        // CRC-32 of the 10 header bytes with FHCRC set, its low 16 bits, little-endian.
        std::string header = with_flag(sound, 0x02).substr(0, kHeader);
        std::uint32_t crc = 0xFFFFFFFFU;
        for (const char c : header) {
            // The cast matters where char is signed: the header's 0x8B would otherwise spread ones
            // over the upper bits.
            crc ^= static_cast<unsigned char>(c);
            // 0U minus the low bit is all ones or zero, so the polynomial is applied only when the
            // bit shifted out is 1.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
        crc ^= 0xFFFFFFFFU;
        return std::string{static_cast<char>(crc & 0xFFU), static_cast<char>((crc >> 8U) & 0xFFU)};
    }();
    // Lengths are given because the literals hold NULs. FEXTRA's 6 bytes are a size of 4, then a
    // two-letter id and a subfield size of 0; the comment's 10 include its closing NUL.
    const std::vector<std::pair<const char*, std::string>> streams = {
        {"FTEXT", with_flag(sound, 0x01)},
        {"FEXTRA", inserted_after_header(with_flag(sound, 0x04), std::string("\x04\x00"
                                                                             "ab"
                                                                             "\x00\x00",
                                                                             6))},
        {"FCOMMENT", inserted_after_header(with_flag(sound, 0x10), std::string("a comment\0", 10))},
        {"FHCRC", inserted_after_header(with_flag(sound, 0x02), header_crc_of_ten)},
    };
    for (const auto& [label, stream] : streams) {
        const Gunzipped back = gunzip_bytes(stream, even_pieces(stream.size(), 1));
        EXPECT_EQ(back.end, ReaderEnd::done) << label << ": " << gzip_fault_words(back.fault);
        EXPECT_EQ(back.bytes, "hello, hello, hello world\n") << label;
        EXPECT_EQ(back.mtime, 1234U) << label;
    }
}

// A refused stream longer than a buffer: the sink took the full buffers before the fault,
// never the last one.
TEST(GzipHostile, BadCrcOnALongStreamWithholdsTheLastBuffer) {
    const std::string input = random_bytes(kChunkSize + 1000, 21);
    std::string stream = gzip_bytes(input, {"r", 0}).stream;
    // Flipping a bit changes the byte whatever the CRC is.
    stream[stream.size() - kTrailer] = static_cast<char>(stream[stream.size() - kTrailer] ^ 1);
    const Gunzipped back = gunzip_bytes(stream, random_pieces(stream.size(), 10000, 5));
    EXPECT_EQ(back.fault, GzipFault::bad_crc);
    // The stream decodes to kChunkSize + 1000 bytes; the last 1000 are held back.
    EXPECT_EQ(back.bytes.size(), static_cast<std::size_t>(kChunkSize));
}

TEST(GzipHostile, EveryFaultHasWordsOfItsOwn) {
    // Listed by hand, so a new fault must be added here to be compared.
    const GzipFault faults[] = {
        GzipFault::bad_header,    GzipFault::name_too_long, GzipFault::bad_data,
        GzipFault::bad_crc,       GzipFault::bad_length,    GzipFault::trailing_bytes,
        GzipFault::second_member, GzipFault::truncated,     GzipFault::out_of_memory};
    std::vector<std::string_view> seen;
    for (const GzipFault fault : faults) {
        const std::string_view words = gzip_fault_words(fault);
        EXPECT_FALSE(words.empty());
        for (const std::string_view other : seen) EXPECT_NE(words, other);
        seen.push_back(words);
    }
}

}  // namespace
}  // namespace textparts::test
