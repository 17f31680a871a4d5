#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compress/gzip_reader.hpp"
#include "compress/gzip_writer.hpp"
#include "sets/file_names.hpp"
#include "tests/compress/gzip_runs.hpp"

namespace textparts::test {
namespace {

using WriterEnd = GzipWriterDriver<RecordedWrites>::End;
using ReaderEnd = GzipReaderDriver<RecordedWrites>::End;

struct Input {
    const char* label;
    std::string bytes;
};

std::vector<Input> inputs() {
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"prose", prose(70000, 3)},
        {"random", random_bytes(70000, 4)},
        {"runs", std::string(300000, 'a') + random_bytes(100, 5) + std::string(5000, '\0')},
    };
}

void expect_round_trip(const Input& input, const std::string& stream,
                       const std::vector<std::size_t>& pieces) {
    const Gunzipped back = gunzip_bytes(stream, pieces);
    EXPECT_EQ(back.end, ReaderEnd::done) << input.label << ": " << gzip_fault_words(back.fault);
    EXPECT_EQ(back.fault, GzipFault::none) << input.label;
    EXPECT_TRUE(back.bytes == input.bytes) << input.label;
}

// The stream and its writes are the same whatever the pieces, and the bytes come back in
// pieces of any size: every size from 1 to 70, and random ones.
TEST(GzipRoundTrip, SameStreamAndBytesInPiecesOfEverySize) {
    for (const Input& input : inputs()) {
        const Gzipped whole = gzip_bytes(input.bytes, {"in.bin", 1000});
        ASSERT_EQ(whole.end, WriterEnd::ok) << input.label;
        expect_round_trip(input, whole.stream, {});
        std::vector<std::vector<std::size_t>> cuttings;
        for (std::size_t piece = 1; piece <= 70; ++piece) {
            cuttings.push_back(even_pieces(input.bytes.size(), piece));
        }
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            cuttings.push_back(random_pieces(input.bytes.size(), 70000, seed));
        }
        for (const auto& pieces : cuttings) {
            const Gzipped cut = gzip_bytes(input.bytes, {"in.bin", 1000}, pieces);
            ASSERT_EQ(cut.end, WriterEnd::ok) << input.label;
            EXPECT_TRUE(cut.stream == whole.stream) << input.label << ", first piece " << pieces[0];
            EXPECT_EQ(cut.writes, whole.writes) << input.label;
        }
        for (std::size_t piece = 1; piece <= 70; ++piece) {
            expect_round_trip(input, whole.stream, even_pieces(whole.stream.size(), piece));
        }
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            expect_round_trip(input, whole.stream, random_pieces(whole.stream.size(), 9000, seed));
        }
    }
}

// A block ended in the middle (as a split does at its probe) leaves a stream that reads back
// to the same bytes, within a percent of the stream without it; at that point the stream so far
// holds every byte taken, so that random bytes show as at least as long as they are.
TEST(GzipRoundTrip, BlockEndedInTheMiddle) {
    for (const Input& input : inputs()) {
        const std::size_t middle = input.bytes.size() / 2;
        std::string stream;
        std::vector<std::size_t> writes;
        RecordedWrites sink{&stream, &writes};
        auto out = std::make_unique<OutBuffer>();
        GzipWriter writer;
        ASSERT_EQ(writer.start("in.bin", 1000), GzipWriter::Start::ok);
        GzipWriterDriver<RecordedWrites> driver(writer, *out, sink);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.bytes.data());
        (void)driver.take(bytes, bytes + middle);
        ASSERT_TRUE(driver.end_block()) << input.label;
        if (std::string_view(input.label) == "random") {
            EXPECT_GE(writer.bytes_out() + static_cast<std::uint64_t>(out->held), middle);
        }
        (void)driver.take(bytes + middle, bytes + input.bytes.size());
        ASSERT_EQ(driver.finish(), WriterEnd::ok) << input.label;
        expect_round_trip(input, stream, {});
        const Gzipped plain = gzip_bytes(input.bytes, {"in.bin", 1000});
        // Two blocks where there was one: either way by little.
        const std::size_t slack = plain.stream.size() / 100 + 16;
        EXPECT_LE(stream.size(), plain.stream.size() + slack) << input.label;
        EXPECT_GE(stream.size() + slack, plain.stream.size()) << input.label;
    }
}

// Every level reads back; a higher one never makes prose longer than level 1 does.
TEST(GzipRoundTrip, EveryLevel) {
    const Input input{"prose", prose(200000, 8)};
    std::size_t level_one = 0;
    for (int level = gzip::kLowestLevel; level <= gzip::kHighestLevel; ++level) {
        const Gzipped made = gzip_bytes(input.bytes, {"", 0, level});
        ASSERT_EQ(made.end, WriterEnd::ok) << level;
        expect_round_trip(input, made.stream, {});
        if (level == 1) level_one = made.stream.size();
        EXPECT_LE(made.stream.size(), level_one) << level;
    }
}

TEST(GzipRoundTrip, RefusesLevelsOutsideOneToNine) {
    for (const int level : {0, -1, 10}) {
        GzipWriter writer;
        EXPECT_EQ(writer.start("x", 0, level), GzipWriter::Start::bad_level) << level;
        EXPECT_EQ(gzip_bytes("abc", {"x", 0, level}).end, WriterEnd::writer_failed) << level;
    }
}

// Random bytes grow by deflate's stored blocks only: 5 bytes per block of up to 64 KiB, and
// the header and trailer.
TEST(GzipRoundTrip, IncompressibleInputGrowsByLittle) {
    const std::string input = random_bytes(1 << 20, 11);
    const Gzipped made = gzip_bytes(input, {"r", 0});
    ASSERT_EQ(made.end, WriterEnd::ok);
    EXPECT_LE(made.stream.size(), input.size() + input.size() / 1000 + 64);
    expect_round_trip({"random", input}, made.stream, {});
}

// An empty input is still a whole member: header, an empty final block, CRC 0 and length 0.
TEST(GzipRoundTrip, EmptyInputIsAWholeMember) {
    const Gzipped made = gzip_bytes("", {"", 0});
    ASSERT_EQ(made.end, WriterEnd::ok);
    ASSERT_EQ(made.stream.size(), 20U);
    EXPECT_EQ(made.stream.substr(0, 4), std::string("\x1f\x8b\x08\x00", 4));
    EXPECT_EQ(made.stream.substr(12), std::string(8, '\0'));
    EXPECT_EQ(made.writes, std::vector<std::size_t>{20});
}

TEST(GzipHeader, CarriesTheNameAndTheModificationTime) {
    const Gzipped made = gzip_bytes("text\n", {"report.txt", 1700000000});
    ASSERT_EQ(made.end, WriterEnd::ok);
    // RFC 1952: ID1 ID2 CM FLG (FNAME) MTIME (little-endian) XFL OS, then the name and NUL.
    EXPECT_EQ(made.stream.substr(0, 4), std::string("\x1f\x8b\x08\x08", 4));
    EXPECT_EQ(made.stream.substr(4, 4), std::string("\x00\xf1\x53\x65", 4));
    EXPECT_EQ(static_cast<unsigned char>(made.stream[9]), gzip::kOperatingSystem);
    EXPECT_EQ(made.stream.substr(10, 11), std::string("report.txt\0", 11));
    const Gunzipped back = gunzip_bytes(made.stream);
    EXPECT_EQ(back.name, "report.txt");
    EXPECT_EQ(back.mtime, 1700000000U);
}

TEST(GzipHeader, RefusesANameWithANulOrTooLong) {
    GzipWriter nul;
    EXPECT_EQ(nul.start(std::string_view("a\0b", 3), 0), GzipWriter::Start::bad_name);
    GzipWriter longest;
    EXPECT_EQ(longest.start(std::string(gzip::kMaxHeaderName, 'n'), 0), GzipWriter::Start::ok);
    GzipWriter too_long;
    EXPECT_EQ(too_long.start(std::string(gzip::kMaxHeaderName + 1, 'n'), 0),
              GzipWriter::Start::bad_name);
    const Gunzipped back =
        gunzip_bytes(gzip_bytes("x", {std::string(gzip::kMaxHeaderName, 'n')}).stream);
    EXPECT_EQ(back.end, ReaderEnd::done);
    EXPECT_EQ(back.name, std::string(gzip::kMaxHeaderName, 'n'));
}

// The header's name reaches a caller only through the safe-name check.
TEST(GzipHeader, NameIsUsableOnlyWhenItIsASafeFileName) {
    struct Case {
        const char* name;
        bool usable_posix;
        bool usable_windows;
    };
    const Case cases[] = {
        {"report.txt", true, true}, {"../up", false, false},     {"a/b", false, false},
        {"a\\b", false, false},     {"..", false, false},        {"CON", true, false},
        {"a:b", false, false},      {"tab\there", false, false}, {"dot.", true, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const Gzipped made = gzip_bytes("x", {c.name, 0});
        ASSERT_EQ(made.end, WriterEnd::ok) << c.name;
        GzipReader reader;
        auto out = std::make_unique<OutBuffer>();
        const auto* in = reinterpret_cast<const std::uint8_t*>(made.stream.data());
        const auto* end = in + made.stream.size();
        ASSERT_EQ(reader.inflate(in, end, *out), GzipReader::Step::done) << c.name;
        EXPECT_EQ(reader.usable_name(NameRules::posix).has_value(), c.usable_posix) << c.name;
        EXPECT_EQ(reader.usable_name(NameRules::windows).has_value(), c.usable_windows) << c.name;
        EXPECT_EQ(reader.unchecked_name(), c.name);
        if (c.usable_posix) {
            EXPECT_EQ(*reader.usable_name(NameRules::posix), c.name);
        }
    }
}

// zlib allocates when a stream starts, never per piece: the count is the same for one piece
// and for pieces of one byte.
TEST(GzipMemory, NoAllocationPerPiece) {
    const std::string input = prose(300000, 12);
    const Gzipped whole = gzip_bytes(input, {"p", 0});
    const Gzipped bytewise = gzip_bytes(input, {"p", 0}, even_pieces(input.size(), 1));
    EXPECT_GT(whole.allocations, 0);
    EXPECT_EQ(bytewise.allocations, whole.allocations);
    const Gunzipped read_whole = gunzip_bytes(whole.stream);
    const Gunzipped read_bytewise = gunzip_bytes(whole.stream, even_pieces(whole.stream.size(), 1));
    EXPECT_GT(read_whole.allocations, 0);
    EXPECT_EQ(read_bytewise.allocations, read_whole.allocations);
    EXPECT_TRUE(read_bytewise.bytes == input);
}

// A driver writes where its core asks, full buffers before the last one.
TEST(GzipDrivers, WriteFullBuffersThenTheRest) {
    const std::string input = random_bytes(static_cast<std::size_t>(kChunkSize) * 3, 13);
    const Gzipped made = gzip_bytes(input, {"r", 0}, random_pieces(input.size(), 50000, 2));
    ASSERT_GE(made.writes.size(), 4U);
    for (std::size_t i = 0; i + 1 < made.writes.size(); ++i) {
        EXPECT_EQ(made.writes[i], static_cast<std::size_t>(kChunkSize)) << i;
    }
    const Gunzipped back = gunzip_bytes(made.stream, random_pieces(made.stream.size(), 50000, 3));
    ASSERT_EQ(back.end, ReaderEnd::done);
    for (std::size_t i = 0; i + 1 < back.writes.size(); ++i) {
        EXPECT_EQ(back.writes[i], static_cast<std::size_t>(kChunkSize)) << i;
    }
}

// A sink that refuses ends the drive at once.
TEST(GzipDrivers, StopWhenTheSinkFails) {
    struct Refusing {
        int writes = 0;
        bool write(OutBuffer& out) {
            out.held = 0;
            return ++writes < 2;
        }
    };
    const std::string input = random_bytes(static_cast<std::size_t>(kChunkSize) * 5, 14);
    auto out = std::make_unique<OutBuffer>();
    GzipWriter writer;
    ASSERT_EQ(writer.start("r", 0), GzipWriter::Start::ok);
    Refusing writer_sink;
    GzipWriterDriver<Refusing> write_driver(writer, *out, writer_sink);
    PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 4096);
    EXPECT_EQ(write_driver.drive(source), GzipWriterDriver<Refusing>::End::sink_failed);
    EXPECT_EQ(writer_sink.writes, 2);

    const std::string stream = gzip_bytes(input, {"r", 0}).stream;
    GzipReader reader;
    Refusing reader_sink;
    GzipReaderDriver<Refusing> read_driver(reader, *out, reader_sink);
    PieceSource stream_source(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                              4096);
    EXPECT_EQ(read_driver.drive(stream_source), GzipReaderDriver<Refusing>::End::sink_failed);
    EXPECT_EQ(reader_sink.writes, 2);
}

}  // namespace
}  // namespace textparts::test
