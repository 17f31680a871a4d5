// The sizes split takes and the names it gives, run through the real tparts in fresh
// directories: auto and --parts always find a size that fits, units read as people write
// them, and every file left behind is the one meant.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

class TpartsSizes : public ::testing::Test {
  protected:
    // The parts of `prefix` in the working directory joined back into `name` in "back":
    // they must give `bytes` again.
    static void expect_joins_to(const std::string& first_part, const std::string& bytes) {
        fs::create_directory("back");
        const TpartsRun join = run_tparts({"join", "-q", "-o", "back", first_part});
        ASSERT_EQ(join.exit_code, 0) << join.err;
        const Files back = list_files("back");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(read_file(fs::path("back") / back[0]) == bytes);
        fs::remove_all("back");
    }

  private:
    ScratchDir scratch_;
};

// The names data_bin00.txt ... of `parts` parts, the checksum file first.
Files set_files(int parts) {
    Files names = {"data.bin", "data_bin.sha256"};
    for (int number = 0; number < parts; ++number) {
        names.push_back("data_bin" + std::string(number < 10 ? "0" : "") + std::to_string(number) +
                        ".txt");
    }
    return names;
}

struct SizeRun {
    const char* label;
    std::size_t bytes;  // of random data in data.bin
    std::vector<std::string> options;
    int parts;               // made
    std::int64_t part_size;  // part 00's length; 0: the smallest that fits, checked below
    std::vector<std::string> one_less;  // options that must refuse part_size - 1, or none
};

void PrintTo(const SizeRun& run, std::ostream* out) {
    *out << run.label;
}

// 8 MB of random bytes count about 10.7 million characters: two parts of level 7 (5 million)
// can't hold them, so auto with -n 2 goes past the levels.
const SizeRun kSizeRuns[] = {
    {"auto_takes_the_smallest_level", 100000, {}, 5, 30000, {}},
    {"auto_past_the_last_level", 8000000, {"-n", "2"}, 2, 0, {"-n", "2"}},
    {"auto_past_the_last_level_in_one_part", 8000000, {"-n", "1"}, 1, 0, {}},
    {"parts_aims_for_two", 100000, {"--parts", "2"}, 2, 0, {"-n", "2"}},
    {"parts_aims_for_three", 100000, {"--parts", "3"}, 3, 0, {"-n", "3"}},
    {"parts_past_the_last_level", 8000000, {"--parts", "2"}, 2, 0, {"-n", "2"}},
    {"kibibytes", 100000, {"-s", "64KiB"}, 3, 65536, {}},
    {"lower_case_k", 100000, {"-s", "40k"}, 4, 40000, {}},
    {"upper_case_k", 100000, {"-s", "40K"}, 4, 40000, {}},
    {"lower_case_m", 2000000, {"-s", "1.5m"}, 2, 1500000, {}},
    {"mebibytes", 4000000, {"-s", "2MiB"}, 3, 2097152, {}},
    {"a_level_stays_a_level", 100000, {"-s", "1"}, 3, 50000, {}},
};

class SizesThatFit : public TpartsSizes, public ::testing::WithParamInterface<SizeRun> {};

TEST_P(SizesThatFit, SplitAtTheSizeMeantAndJoinBack) {
    const SizeRun& c = GetParam();
    const std::string bytes = random_bytes(c.bytes, 5);
    write_file("data.bin", bytes);
    std::vector<std::string> arguments = {"split", "-q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("data.bin");
    const TpartsRun split = run_tparts(arguments);
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
    ASSERT_EQ(list_files(), set_files(c.parts));
    const auto part_size = static_cast<std::int64_t>(fs::file_size("data_bin00.txt"));
    if (c.part_size > 0) {
        EXPECT_EQ(part_size, c.part_size);
    }
    // Nothing smaller fits: one character less is refused, and nothing is written.
    if (!c.one_less.empty()) {
        fs::create_directory("smaller");
        std::vector<std::string> smaller = {"split",   "-q", "-o",
                                            "smaller", "-s", std::to_string(part_size - 1)};
        smaller.insert(smaller.end(), c.one_less.begin(), c.one_less.end());
        smaller.push_back("data.bin");
        const TpartsRun refused = run_tparts(smaller);
        EXPECT_EQ(refused.exit_code, 1) << refused.err;
        EXPECT_NE(refused.err.find("would need"), std::string::npos) << refused.err;
        EXPECT_TRUE(fs::is_empty("smaller"));
        fs::remove("smaller");
    }
    expect_joins_to("data_bin00.txt", bytes);
    EXPECT_EQ(list_files(), set_files(c.parts));
}

INSTANTIATE_TEST_SUITE_P(Auto, SizesThatFit, ::testing::ValuesIn(kSizeRuns),
                         [](const ::testing::TestParamInfo<SizeRun>& c) { return c.param.label; });

// Standard input is counted as it is copied aside: auto goes past the levels there too.
TEST_F(TpartsSizes, AutoPastTheLastLevelFromStandardInput) {
    const std::string bytes = random_bytes(8000000, 6);
    const TpartsRun split =
        run_tparts({"split", "-q", "-n", "2", "--name", "data.bin", "-"}, bytes);
    ASSERT_EQ(split.exit_code, 0) << split.err;
    Files expected = set_files(2);
    expected.erase(expected.begin());
    EXPECT_EQ(list_files(), expected);
    EXPECT_GT(fs::file_size("data_bin00.txt"), 5000000u);
    expect_joins_to("data_bin00.txt", bytes);
}

struct RefusedSize {
    const char* label;
    std::vector<std::string> options;
    std::string message;
};

void PrintTo(const RefusedSize& c, std::ostream* out) {
    *out << c.label;
}

const RefusedSize kRefusedSizes[] = {
    {"eight",
     {"-s", "8"},
     "tparts: --size: size '8' is neither a level nor a size: levels are 0-7 and sizes start at "
     "49 characters\n"},
    {"forty_eight",
     {"-s", "48"},
     "tparts: --size: size '48' is neither a level nor a size: levels are 0-7 and sizes start at "
     "49 characters\n"},
    {"kibibytes_past_the_largest",
     {"-s", "2GiB"},
     "tparts: --size: size '2GiB' is too large: at most 2147483647\n"},
    {"parts_with_a_size", {"--parts", "3", "-s", "2"}, "tparts: --size excludes --parts\n"},
    {"parts_with_max_parts", {"--parts", "3", "-n", "5"}, "tparts: --max-parts excludes --parts\n"},
    {"no_parts", {"--parts", "0"}, "tparts: --parts: Value 0 not in range 1 to 100\n"},
};

class RefusedSizes : public TpartsSizes, public ::testing::WithParamInterface<RefusedSize> {};

TEST_P(RefusedSizes, AreUsageErrorsThatWriteNothing) {
    const RefusedSize& c = GetParam();
    write_file("data.bin", random_bytes(1000, 7));
    std::vector<std::string> arguments = {"split"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("data.bin");
    const TpartsRun split = run_tparts(arguments);
    EXPECT_EQ(split.exit_code, 2);
    EXPECT_EQ(split.err, c.message);
    EXPECT_EQ(list_files(), Files{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(Given, RefusedSizes, ::testing::ValuesIn(kRefusedSizes),
                         [](const ::testing::TestParamInfo<RefusedSize>& c) {
                             return c.param.label;
                         });

}  // namespace
}  // namespace textparts::test
