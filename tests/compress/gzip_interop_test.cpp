/*
 * Checks the writer and reader against the system's gzip program in both directions. Our streams
 * are unpacked by gzip and its streams by our reader, and the bytes, name and modification time
 * must survive. The tests run shell commands on files in a scratch directory and are skipped where
 * gzip can't be run. The last one pins a difference: joined members, which gzip unpacks as one
 * text, are refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/compress/gzip_runs.hpp"
#include "tests/support/files.hpp"

namespace textparts::test {
namespace {

using ReaderEnd = GzipReaderDriver<RecordedWrites>::End;

// system returns 0 only when the shell ran and gzip exited with 0; a missing program gives a
// nonzero status.
bool have_gzip() {
    return std::system("gzip --version >/dev/null 2>&1") == 0;
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

struct Sample {
    const char* label;
    std::string bytes;
};

std::vector<Sample> samples() {
    return {{"empty", ""},
            {"prose", prose(300000, 31)},
            {"random", random_bytes(300000, 32)},
            {"runs", std::string(1 << 20, '\0') + "end"}};
}

// Our stream gunzips to the input, at every level; gunzip -N restores the header's name and
// modification time.
TEST(GzipInterop, GunzipReadsOurStreams) {
    if (!have_gzip()) GTEST_SKIP() << "no gzip";
    for (const Sample& sample : samples()) {
        for (const int level : {1, 6, 9}) {
            // A new directory for each turn: the file list below must be exact, and an
            // original.bin left from before would get in gzip's way.
            const ScratchDir dir;
            const Gzipped made = gzip_bytes(sample.bytes, {"original.bin", 1500000000, level},
                                            random_pieces(sample.bytes.size(), 65536, 7));
            ASSERT_EQ(made.end, GzipWriterDriver<RecordedWrites>::End::ok);
            write_file("made.gz", made.stream);
            // -c leaves made.gz in place for the second run, which replaces it with the file named
            // in the header.
            ASSERT_EQ(run("gzip -d -c made.gz > out.bin"), 0) << sample.label << " " << level;
            // Comparing inside EXPECT_TRUE keeps a failure from printing the whole sample.
            EXPECT_TRUE(read_file("out.bin") == sample.bytes) << sample.label << " " << level;
            ASSERT_EQ(run("gzip -d -N made.gz"), 0) << sample.label;
            EXPECT_EQ(list_files(), (std::vector<std::string>{"original.bin", "out.bin"}));
            struct stat status {};
            ASSERT_EQ(stat("original.bin", &status), 0);
            EXPECT_EQ(status.st_mtime, 1500000000) << sample.label;
            EXPECT_TRUE(read_file("original.bin") == sample.bytes) << sample.label;
        }
    }
}

// gzip's own streams read back through GzipReader, with its name and modification time.
TEST(GzipInterop, GzipsStreamsReadBack) {
    if (!have_gzip()) GTEST_SKIP() << "no gzip";
    for (const Sample& sample : samples()) {
        for (const char* level : {"-1", "-6", "-9"}) {
            const ScratchDir dir;
            write_file("input.txt", sample.bytes);
            // Must come after the write, which sets a time of its own.
            ASSERT_EQ(run("touch -d @1600000000 input.txt"), 0);
            // gzip is given the file by name, not on standard input, so that it has a name to
            // store.
            ASSERT_EQ(run(std::string("gzip -c ") + level + " input.txt > input.txt.gz"), 0);
            const std::string stream = read_file("input.txt.gz");
            const Gunzipped back = gunzip_bytes(stream, random_pieces(stream.size(), 30000, 9));
            EXPECT_EQ(back.end, ReaderEnd::done)
                << sample.label << " " << level << ": " << gzip_fault_words(back.fault);
            EXPECT_TRUE(back.bytes == sample.bytes) << sample.label << " " << level;
            EXPECT_EQ(back.name, "input.txt");
            EXPECT_EQ(back.mtime, 1600000000U);
        }
    }
}

// What gzip joins on and we refuse: two members, and gzip's own trailing zeros.
TEST(GzipInterop, WhatGzipForgivesIsRefused) {
    if (!have_gzip()) GTEST_SKIP() << "no gzip";
    const ScratchDir dir;
    write_file("a", "first\n");
    write_file("b", "second\n");
    ASSERT_EQ(run("gzip -c a > ab.gz && gzip -c b >> ab.gz"), 0);
    ASSERT_EQ(run("gzip -d -c ab.gz > ab"), 0);
    EXPECT_EQ(read_file("ab"), "first\nsecond\n");
    EXPECT_EQ(gunzip_bytes(read_file("ab.gz")).fault, GzipFault::second_member);
    // One byte at a time, the second member's two magic bytes come in separate pieces; the first
    // member is well under 100 bytes.
    EXPECT_EQ(gunzip_bytes(read_file("ab.gz"), even_pieces(100, 1)).fault,
              GzipFault::second_member);
}

}  // namespace
}  // namespace textparts::test
