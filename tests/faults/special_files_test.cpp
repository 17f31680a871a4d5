#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_fixture.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

// Files that are not plain files, and limits on what may be written: none may hang the
// program, end it before the status is written, or pass for a job done.
class SpecialFiles : public ProgramTest {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "named pipes, /proc and file-size limits are Linux matters";
#endif
    }
};

#ifdef _WIN32
bool make_fifo(const char* /*path*/) {
    return false;
}
#else
bool make_fifo(const char* path) {
    return ::mkfifo(path, 0600) == 0;
}
#endif

// No test may wait for a program that waits for a writer.
constexpr int kSeconds = 10;

struct PipeAt {
    const char* name;
    char mode;
    const char* fifo;
    int status;
    std::vector<std::string> left;  // besides the flag file, file.ini and the pipe
};

void PrintTo(const PipeAt& row, std::ostream* out) {
    *out << row.name;
}

class Pipes : public SpecialFiles, public ::testing::WithParamInterface<PipeAt> {};

// Opening a pipe for reading waits for a writer; the program must neither wait nor read it
// as an empty file, and gives the status of a file it can't open.
TEST_P(Pipes, AreFilesThatCantBeOpened) {
    const PipeAt& row = GetParam();
    write_file("in.bin", "abc");
    write_file("s00.txt", "ZQWKABCD!sHF");
    const std::string settings =
        row.mode == '8' ? split_settings("", "in.bin") : join_settings("", "s00.txt");
    fs::remove(row.fifo);
    ASSERT_TRUE(make_fifo(row.fifo));
    if (std::string(row.fifo) != "file.ini") write_file("file.ini", settings);
    write_file("_123flag_", std::string(1, row.mode));
    EXPECT_EQ(run_textparts_within(kSeconds), 1);
    EXPECT_EQ(flag(), status_line(row.status));
    Files expected{"_123flag_", "file.ini", "in.bin", "s00.txt"};
    expected.insert(expected.end(), row.left.begin(), row.left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_files(), expected);
    EXPECT_TRUE(fs::is_fifo(row.fifo));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pipes,
    ::testing::Values(PipeAt{"input", '8', "in.bin", 2, {}},
                      PipeAt{"settings_of_a_split", '8', "file.ini", 1, {}},
                      PipeAt{"settings_of_a_join", '9', "file.ini", 1, {}},
                      PipeAt{"first_part", '9', "s00.txt", 2, {}},
                      PipeAt{"later_part", '9', "s01.txt", 4, {"_temp_", "s01.txt"}}),
    [](const ::testing::TestParamInfo<PipeAt>& row) { return std::string(row.param.name); });

// A pseudo-file measures 0 and holds more: it must not split as an empty file.
TEST_F(SpecialFiles, APseudoFileIsNotReadUpToItsMeasuredSize) {
    write_file("_temp_", "older~");
    EXPECT_EQ(split(split_settings("", "/proc/self/status")), 1);
    EXPECT_EQ(flag(), status_line(2));
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini"}));
    // The surplus shows only once reading has begun, after the work file was created.
    EXPECT_EQ(read_file("_temp_"), "");
}

// A read that fails is no end of the file. /proc/self/mem measures 0 and fails its first
// read (nothing is mapped at address 0): as the input, a part or the settings file it must
// not pass for an empty file, but give the status of a file that can't be read.
struct FailingRead {
    const char* name;
    char mode;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    const char* link;  // the name that leads to /proc/self/mem
    int status;
    const char* work_file;  // what _temp_ holds afterwards
};

void PrintTo(const FailingRead& row, std::ostream* out) {
    *out << row.name;
}

class FailingReads : public SpecialFiles, public ::testing::WithParamInterface<FailingRead> {};

TEST_P(FailingReads, AreNoEndOfTheFile) {
    const FailingRead& row = GetParam();
    write_file("_temp_", "older~");
    Files expected{"_123flag_", "_temp_", "file.ini", row.link};
    for (const auto& [path, bytes] : row.files) {
        write_file(path, bytes);
        expected.push_back(path);
    }
    fs::create_symlink("/proc/self/mem", row.link);
    if (std::string(row.link) != "file.ini") {
        write_file("file.ini",
                   row.mode == '8' ? split_settings("", "in.bin") : join_settings("", "s00.txt"));
    }
    write_file("_123flag_", std::string(1, row.mode));
    EXPECT_EQ(run_textparts_within(kSeconds), 1);
    EXPECT_EQ(flag(), status_line(row.status));
    EXPECT_EQ(read_file("_temp_"), row.work_file);
    for (const auto& [path, bytes] : row.files) EXPECT_EQ(read_file(path), bytes) << path;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(list_files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingReads,
    ::testing::Values(
        // The work file is created before the input is read.
        FailingRead{"input", '8', {}, "in.bin", 2, ""},
        FailingRead{"first_part", '9', {}, "s00.txt", 3, ""},
        // Part 01 would pass for empty, and the set for one of "abc".
        FailingRead{
            "later_part", '9', {{"s00.txt", "ZQWKABCD!sHF"}, {"s02.txt", "9S~"}}, "s01.txt", 3, ""},
        FailingRead{"settings_of_a_split", '8', {{"in.bin", "abc"}}, "file.ini", 1, "older~"},
        FailingRead{
            "settings_of_a_join", '9', {{"s00.txt", "ZQWKABCD!sHF9S~"}}, "file.ini", 1, "older~"}),
    [](const ::testing::TestParamInfo<FailingRead>& row) { return std::string(row.param.name); });

// The flag file takes the status only when it is a plain file. A pipe in its place neither
// holds the program up nor receives the status, and the exit code says it was not written;
// nor is the mode read from it, whoever writes into it, so no job runs.
TEST_F(SpecialFiles, APipeAsTheFlagFileTakesNoStatus) {
    write_file("in.bin", "abc");
    write_file("file.ini", split_settings("", "in.bin"));
    ASSERT_TRUE(make_fifo("_123flag_"));
    for (const bool held_open : {true, false}) {
#ifndef _WIN32
        // Held at both ends by the test, with a mode digit in it.
        const int pipe = held_open ? ::open("_123flag_", O_RDWR | O_NONBLOCK) : -1;
        if (held_open) {
            ASSERT_GE(pipe, 0);
            ASSERT_EQ(::write(pipe, "8", 1), 1);
        }
        EXPECT_EQ(run_textparts_within(kSeconds), 1) << held_open;
        if (held_open) {
            char held[8] = {};
            EXPECT_EQ(::read(pipe, held, sizeof held), 1);
            EXPECT_EQ(std::string(held, 1), "8");
            (void)::close(pipe);
        }
#endif
        EXPECT_TRUE(fs::is_fifo("_123flag_"));
        EXPECT_EQ(list_files(), (Files{"_123flag_", "file.ini", "in.bin"})) << held_open;
    }
}

// Sets a file-size limit for the programs started while it lives, as `ulimit -f` does.
class FileSizeLimit {
  public:
#ifdef _WIN32
    explicit FileSizeLimit(std::uintmax_t /*bytes*/) {}
#else
    explicit FileSizeLimit(std::uintmax_t bytes) {
        (void)::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        (void)::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        (void)::setrlimit(RLIMIT_FSIZE, &saved_);
    }

  private:
    rlimit saved_{};
#endif
  public:
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

constexpr std::uintmax_t kLimit = 65536;

// Past the limit a write fails as on a full disk; the program lives on to say so.
TEST_F(SpecialFiles, AFileSizeLimitIsAFailedWrite) {
    write_file("in.bin", scattered_bytes(300000));
    struct Job {
        char mode;
        std::string settings;
        const char* output_directory;  // left empty
    };
    const Job jobs[] = {{'8', split_settings("out", "in.bin"), "out"},
                        {'9', join_settings("rebuilt", "out\\in_bin00.txt"), "rebuilt"}};
    for (const Job& job : jobs) {
        // The join needs a set, made without the limit.
        if (job.mode == '9') {
            ASSERT_EQ(split(split_settings("out", "in.bin")), 0);
        }
        fs::create_directory(job.output_directory);
        {
            const FileSizeLimit limit(kLimit);
            EXPECT_EQ(run_job(job.mode, job.settings), 1) << job.mode;
        }
        EXPECT_EQ(flag(), status_line(3)) << job.mode;
        // The work file is written first, and up to the limit.
        EXPECT_EQ(fs::file_size("_temp_"), kLimit) << job.mode;
        EXPECT_EQ(list_files(job.output_directory), Files{}) << job.mode;
    }
}

}  // namespace
}  // namespace textparts::test
