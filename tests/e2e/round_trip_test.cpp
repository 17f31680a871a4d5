/*
 * Splits sample files into text parts with the real program, joins them again and expects the same
 * bytes back. The parameterized tests share two helpers: one splits sample.dat into the directory
 * out and returns the part names, the other joins out into rebuilt. The split has to come first,
 * and a test may rewrite the parts in between. Separate tests cover a file past 2 GiB, rebuilt
 * through a pipe, and names too long to keep.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/e2e/program_fixture.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

// Refuses the space, control bytes, 0x7F to 0xA0 and everything from 0xE0 up. The parameter is
// unsigned because a plain char may be negative for bytes above 0x7F and would then fit neither
// range.
bool body_byte_allowed(unsigned char c) {
    return (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}

class RoundTrip : public ProgramTest, public ::testing::WithParamInterface<Sample> {
  protected:
    // Characters in a full part, indexed by size level, so a sample's level has to be 0, 1 or 2
    // here.
    static constexpr int kPartSizes[] = {30000, 50000, 100000};

    // Splits `bytes` as sample.dat into out\ and checks the set; returns the part names.
    Files split_and_check(const std::string& bytes, int size_level) {
        write_file("sample.dat", bytes);
        EXPECT_EQ(split(split_settings("out", "sample.dat", size_level)), 0);
        EXPECT_EQ(flag(), status_line(0));
        // Comparing with the in-memory encoder tells a fault in the encoding from one in the
        // splitting.
        EXPECT_EQ(read_file("_temp_"), encode(bytes).bytes);
        Files parts = list_files("out");
        const auto part_size = static_cast<std::size_t>(kPartSizes[size_level]);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            EXPECT_EQ(parts[i], "sample_dat" + number + ".txt");
            const std::string part = read_file("out/" + parts[i]);
            // The header counts toward the size of part 00, so each part but the last is exactly
            // full; the last takes the rest and closes with the end mark.
            if (i + 1 < parts.size()) {
                EXPECT_EQ(part.size(), part_size) << i;
            } else {
                EXPECT_EQ(part.back(), '~');
            }
            // Only part 00 has a header: ZQWK (4), the set code ABCD (4), one length character (1)
            // and sample_dat (10) make 19. The length character is 0x20 plus the name length, so
            // 10 gives '*' (0x2A).
            const std::size_t body = i == 0 ? 19 : 0;
            if (i == 0) {
                EXPECT_EQ(part.substr(0, body), "ZQWKABCD*sample_dat");
            }
            const auto bad = std::find_if(
                part.begin() + static_cast<std::ptrdiff_t>(body), part.end(),
                [](char c) { return !body_byte_allowed(static_cast<unsigned char>(c)); });
            EXPECT_EQ(bad, part.end()) << "part " << i << " holds a byte a text channel may damage";
        }
        return parts;
    }

    void join_and_check(const std::string& bytes) {
        fs::create_directory("rebuilt");
        EXPECT_EQ(join(join_settings("rebuilt", "out\\sample_dat00.txt")), 0);
        EXPECT_EQ(flag(), status_line(0));
        ASSERT_EQ(list_files("rebuilt"), Files{"sample_.dat"});
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files.
        EXPECT_TRUE(read_file("rebuilt/sample_.dat") == bytes) << "rebuilt file differs";
    }
};

TEST_P(RoundTrip, SplitThenJoinGivesTheFileBack) {
    const Sample& sample = GetParam();
    fs::create_directory("out");
    const Files parts = split_and_check(sample.bytes, sample.size_level);
    join_and_check(sample.bytes);
    Files expected{"_123flag_", "_temp_", "file.ini", "rebuilt/sample_.dat", "sample.dat"};
    for (const auto& part : parts) expected.push_back("out/" + part);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_files(), expected);
}

// Channels that wrap lines may put CR and LF anywhere, the header included.
TEST_P(RoundTrip, LineBreaksInsertedAnywhereChangeNothing) {
    const Sample& sample = GetParam();
    fs::create_directory("out");
    const Files parts = split_and_check(sample.bytes, sample.size_level);
    // The seed is the sample's size, so a failing run can be repeated with the same breaks.
    std::mt19937_64 random(sample.bytes.size());
    for (const auto& name : parts) {
        const std::string part = read_file("out/" + name);
        std::string broken;
        for (const char c : part) {
            // About one character in 23 gets a break before it: CR LF half the time, LF or CR a
            // quarter each.
            if (random() % 23 == 0)
                broken += random() % 2 == 0 ? "\r\n" : random() % 2 == 0 ? "\n" : "\r";
            broken += c;
        }
        broken += "\r\n";
        write_file("out/" + name, broken);
    }
    join_and_check(sample.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTrip, ::testing::ValuesIn(round_trip_samples()),
                         [](const ::testing::TestParamInfo<Sample>& sample) {
                             return sample.param.name;
                         });

// Files of 2 GiB and more. A sparse file of zeros costs no disk space, and the rebuilt file
// goes into a pipe, where every byte is checked as it arrives.
TEST_F(ProgramTest, FilesBeyondTwoGibibytesRoundTrip) {
    // This is 2147483653, six more than a signed 32-bit integer holds. Divided by 77 it gives
    // 27889398 with 7 zeros over, so the work file checked below has 27889407 bytes.
    const std::int64_t zeros = (std::int64_t{1} << 31) + 5;
    write_file("big.bin", "");
    fs::resize_file("big.bin", static_cast<std::uintmax_t>(zeros));
    {
        std::ofstream tail("big.bin", std::ios::binary | std::ios::app);
        tail << "abc";
    }
    ASSERT_EQ(fs::file_size("big.bin"), static_cast<std::uintmax_t>(zeros + 3));
    ASSERT_EQ(split(split_settings("", "big.bin", 8, 1)), 0);
    EXPECT_EQ(flag(), status_line(0));
    // One run record (a '}' for every 77 zeros) carrying 'a', then the tail "bc".
    EXPECT_EQ(fs::file_size("_temp_"), static_cast<std::uintmax_t>(5 + zeros / 77 + 4));

#ifdef _WIN32
    GTEST_SKIP() << "no named pipe to join into here; the decoder's lengths beyond 32 bits are "
                    "checked in memory by Decoder.RunLengthsBeyondThirtyTwoBits";
#else
    fs::create_directory("rebuilt");
    ASSERT_EQ(::mkfifo("rebuilt/big_.bin", 0600), 0);
    std::int64_t received = 0;
    bool exact = true;
    // The reader has to run beside the program, since opening a pipe for writing waits until
    // someone reads. It updates received and exact without a lock; the test looks at them only
    // after reader.join().
    std::thread reader([&] {
        std::FILE* pipe = std::fopen("rebuilt/big_.bin", "rb");
        std::vector<char> buffer(1 << 20);
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            for (std::size_t i = 0; i < got; ++i) {
                const std::int64_t at = received + static_cast<std::int64_t>(i);
                const char expected = at < zeros ? '\0' : "abc"[at - zeros];
                exact = exact && buffer[i] == expected;
            }
            received += static_cast<std::int64_t>(got);
        }
        (void)std::fclose(pipe);
    });
    // The exit code is kept and checked after the thread is joined: a fatal assertion here would
    // return with the thread still joinable, and its destructor would end the process.
    const int code = join(join_settings("rebuilt", "big_bin00.txt"));
    // Should the program never have opened the pipe, a writer of our own ends the reader.
    const int unblock = ::open("rebuilt/big_.bin", O_WRONLY | O_NONBLOCK);
    // When the reader has already finished, O_NONBLOCK makes the open fail instead of waiting, and
    // there is nothing to close.
    if (unblock >= 0) ::close(unblock);
    reader.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(flag(), status_line(0));
    EXPECT_EQ(received, zeros + 3);
    EXPECT_TRUE(exact);
#endif
}

// A base name longer than a set name can be is shortened, keeping its extension; the output
// name follows from the shortened set name.
TEST_F(ProgramTest, LongNamesAndPathsRoundTrip) {
    const std::string directory = "d\\" + std::string(77, 'o');  // 79 characters
    fs::create_directories("d/" + std::string(77, 'o'));
    const std::string base = std::string(50, 'n') + ".txt";
    write_file(base, "long names");
    ASSERT_EQ(split(split_settings(directory, base)), 0);
    EXPECT_EQ(flag(), status_line(0));
    const std::string set_name = std::string(35, 'n') + "_txt";
    const std::string first = directory + "\\" + set_name + "00.txt";
    // 'G' is 0x47, that is 0x20 plus the 39 characters of the set name.
    EXPECT_EQ(read_file("d/" + std::string(77, 'o') + "/" + set_name + "00.txt").substr(0, 9),
              "ZQWKABCDG");
    ASSERT_EQ(first.size(), 79u + 1 + 39 + 6);
    // The joiner's first part path comes from a settings line of 79 characters at most.
    fs::rename("d/" + std::string(77, 'o') + "/" + set_name + "00.txt", set_name + "00.txt");
    ASSERT_EQ(join(join_settings(directory, set_name + "00.txt")), 0);
    EXPECT_EQ(flag(), status_line(0));
    EXPECT_EQ(read_file("d/" + std::string(77, 'o') + "/" + std::string(35, 'n') + "_.txt"),
              "long names");
}

}  // namespace
}  // namespace textparts::test
