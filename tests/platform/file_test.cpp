#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/buffer_io.hpp"
#include "platform/file.hpp"
#include "tests/support/files.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace textparts::platform {
namespace {

using test::read_file;
using test::write_file;

std::string read_all(std::string_view path, OpenMode mode, std::size_t piece) {
    File file = File::open(path, mode);
    EXPECT_TRUE(file.is_open());
    std::string text;
    std::string buffer(piece, '\0');
    for (std::size_t got; (got = file.read(buffer.data(), piece)) > 0;) text.append(buffer, 0, got);
    return text;
}

class FileTest : public ::testing::Test {
  protected:
    test::ScratchDir dir_;
};

TEST_F(FileTest, BackslashesSeparateDirectories) {
    std::filesystem::create_directories("a/b");
    File out = File::open("a\\b\\c.bin", OpenMode::write_binary);
    ASSERT_TRUE(out.is_open());
    ASSERT_TRUE(out.write("xyz", 3));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(read_file("a/b/c.bin"), "xyz");
    EXPECT_TRUE(same_file("a\\b\\c.bin", "a\\..\\a\\b\\c.bin"));
    EXPECT_FALSE(same_file("a\\b\\c.bin", "a\\b\\missing"));
}

// Text mode reads as the Windows runtime does: CR LF becomes LF, even across two reads, a
// lone CR stays, and 0x1A ends the text.
TEST_F(FileTest, TextModeReadsLikeWindows) {
    write_file("t.txt", "ab\r\ncd\r\r\n\re\r\n\r\n\rf\x1Ahidden\r\n");
    for (const std::size_t piece : {1u, 2u, 3u, 4u, 5u, 100u}) {
        EXPECT_EQ(read_all("t.txt", OpenMode::read_text, piece), "ab\ncd\r\n\re\n\n\rf") << piece;
    }
    EXPECT_EQ(read_all("t.txt", OpenMode::read_binary, 3), read_file("t.txt"));
}

// Long stretches without a CR are passed over in bulk, also where they hold other low bytes
// (lone LFs, NULs); whatever follows them is translated the same.
TEST_F(FileTest, TextModeFindsCrAndEndOfTextAnywhere) {
    for (const bool low_bytes : {false, true}) {
        for (const std::size_t at :
             {0u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 500u, 4094u, 4095u}) {
            std::string raw(5000, 'x');
            if (low_bytes) {
                for (std::size_t i = 5; i < raw.size(); i += 37) raw[i] = i % 2 == 0 ? '\n' : '\0';
            }
            raw.replace(at, 2, "\r\n");
            raw.insert(at + 700, "\r");
            write_file("t.txt", raw);
            std::string expected = raw;
            expected.erase(at, 1);
            EXPECT_EQ(read_all("t.txt", OpenMode::read_text, 4096), expected) << at;
            raw[at + 1000] = '\x1A';
            write_file("t.txt", raw);
            EXPECT_EQ(read_all("t.txt", OpenMode::read_text, 4096), expected.substr(0, at + 999))
                << at;
        }
    }
}

TEST_F(FileTest, TextModeWritesCrLf) {
    File out = File::open("t.txt", OpenMode::write_text);
    ASSERT_TRUE(out.write("0\n", 2));
    ASSERT_TRUE(out.write("a\r\nb\n\n", 6));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(read_file("t.txt"), "0\r\na\r\r\nb\r\n\r\n");
}

TEST_F(FileTest, MeasuresSizeAndReadsOnAfterTheEnd) {
    write_file("f.bin", std::string(1000, 'x'));
    File file = File::open("f.bin", OpenMode::read_binary);
    ASSERT_EQ(file.measure_size(), 1000);
    EXPECT_TRUE(file.is_regular());
    std::string buffer(2000, '\0');
    EXPECT_EQ(file.read(buffer.data(), 2000), 1000u);
    EXPECT_EQ(file.read(buffer.data(), 10), 0u);
    EXPECT_EQ(file.position(), 1000);
}

TEST_F(FileTest, OpeningFailsCleanly) {
    EXPECT_FALSE(File::open("missing", OpenMode::read_binary).is_open());
    EXPECT_FALSE(File::open("", OpenMode::read_text).is_open());
    EXPECT_FALSE(File::open("no dir\\f", OpenMode::write_binary).is_open());
    File closed;
    EXPECT_FALSE(closed.write("x", 1));
    EXPECT_FALSE(closed.close());
}

// Reading opens only plain files; a directory (or, on Linux, a pipe) is a file that can't be
// opened, so that no stage reads it as empty or waits on it.
TEST_F(FileTest, ReadingOpensPlainFilesOnly) {
    std::filesystem::create_directory("dir");
    for (const OpenMode mode : {OpenMode::read_binary, OpenMode::read_text}) {
        EXPECT_FALSE(File::open("dir", mode).is_open());
    }
    File written = File::open("dir\\f.bin", OpenMode::write_binary);
    ASSERT_TRUE(written.is_open());
    EXPECT_TRUE(File::open("dir\\f.bin", OpenMode::read_binary).is_open());
}

// Names of one file, reached by links or other spellings, share its identity; a file opened
// for writing has the identity its name gives.
TEST_F(FileTest, IdentitiesTellFilesApart) {
    std::filesystem::create_directory("d");
    write_file("d/a.bin", "a");
    write_file("b.bin", "b");
    std::filesystem::create_hard_link("d/a.bin", "link.bin");
    File a = File::open("d\\a.bin", OpenMode::read_binary);
    ASSERT_TRUE(a.is_open());
    EXPECT_TRUE(same_file(a.identity(), identity_of("d\\..\\d\\a.bin")));
    EXPECT_TRUE(same_file(a.identity(), identity_of("link.bin")));
    EXPECT_FALSE(same_file(a.identity(), identity_of("b.bin")));
    EXPECT_FALSE(same_file(a.identity(), identity_of("missing")));
    EXPECT_FALSE(same_file(identity_of("missing"), identity_of("missing")));
    File out = File::open("link.bin", OpenMode::write_binary);
    ASSERT_TRUE(out.is_open());
    EXPECT_TRUE(same_file(out.identity(), a.identity()));
    EXPECT_FALSE(File().identity().known);
}

// Windows takes these names for devices whatever extension follows; elsewhere none is one.
TEST(DeviceNames, AreTheSystemsOwn) {
    const std::pair<const char*, bool> names[] = {
        {"NUL", true},       {"nul.txt", true},   {"Con.a_.b", true}, {"PRN  .x", true},
        {"aux", true},       {"COM1", true},      {"com9.x", true},   {"LPT1.a.b", true},
        {"lpt9 ", true},     {"COM0", false},     {"COM10", false},   {"LPT", false},
        {"NULL.txt", false}, {"NUL_.txt", false}, {"x.NUL", false},   {" NUL", false},
        {"CONIN", false},    {"", false},         {".NUL", false},    {"AUX_", false}};
    for (const auto& [name, device] : names) {
#ifdef _WIN32
        EXPECT_EQ(names_a_device(name), device) << name;
#else
        EXPECT_FALSE(names_a_device(name)) << name << (device ? " (a device on Windows)" : "");
#endif
    }
}

// A file must end where its measured size says: one that holds more (it grew, or it is a
// pseudo-file measuring 0) fails like one that holds less. A size measured short stands in
// for the file that grew.
TEST_F(FileTest, ChunkReadingFindsTheEndWhereTheSizeSays) {
    const auto chunk = std::make_unique<Chunk>();
    for (const std::size_t length : {0u, 1u, 199999u, 200000u, 200001u, 400000u}) {
        write_file("f.bin", std::string(length, 'x'));
        for (const std::int64_t off : {-1, 0, 1}) {
            const std::int64_t measured = static_cast<std::int64_t>(length) + off;
            if (measured < 0) continue;
            File file = File::open("f.bin", OpenMode::read_binary);
            ChunkReader reader(file, measured, *chunk);
            std::size_t delivered = 0;
            while (reader.next())
                delivered += static_cast<std::size_t>(reader.end() - reader.begin());
            EXPECT_EQ(reader.failed(), off != 0) << length << " measured as " << measured;
            if (off == 0) {
                EXPECT_EQ(delivered, length);
            }
            EXPECT_FALSE(reader.next());
        }
    }
}

#ifndef _WIN32
// /proc/self/mem measures 0 and fails its first read (nothing is mapped at address 0): the
// probe for the end must take that for a failure, not for the end.
TEST_F(FileTest, ChunkReadingTakesAFailedReadForNoEnd) {
    const auto chunk = std::make_unique<Chunk>();
    File file = File::open("/proc/self/mem", OpenMode::read_binary);
    ASSERT_TRUE(file.is_open());
    const std::int64_t size = file.measure_size();
    ASSERT_EQ(size, 0);
    ChunkReader reader(file, size, *chunk);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(file.read_failed());
}
#endif

// A name that must lead to a plain file (the flag file's): it is created or truncated, and
// anything else is refused untouched, a pipe without waiting for its reader.
TEST_F(FileTest, CreatingAPlainFileRefusesTheRest) {
    write_file("f.txt", "older");
    File file = File::create_plain("f.txt", OpenMode::write_text);
    ASSERT_TRUE(file.is_open());
    EXPECT_TRUE(file.write("3\n", 2));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file("f.txt"), "3\r\n");
    EXPECT_TRUE(File::create_plain("new.bin", OpenMode::write_binary).close());
    EXPECT_EQ(read_file("new.bin"), "");
    std::filesystem::create_directory("dir");
    EXPECT_FALSE(File::create_plain("dir", OpenMode::write_text).is_open());
#ifndef _WIN32
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    EXPECT_FALSE(File::create_plain("pipe", OpenMode::write_text).is_open());
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(File::create_plain("pipe", OpenMode::write_text).is_open());
    char got = 0;
    EXPECT_LE(::read(reader, &got, 1), 0);
    (void)::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo("pipe"));
#endif
}

}  // namespace
}  // namespace textparts::platform
