// A split with the size left to tparts, where the file's size alone can't show which level
// fits, splits at once at the size the file's size points to and confirms it from the parts
// it made; where the text comes out shorter (runs), it gives that split up and counts first.
// Either way the set must be the one the count chooses: the one a dry run, which always
// counts, shows. Run through the real tparts in fresh directories.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

using Files = std::vector<std::string>;

// The files a dry run says the split would write, with the parts' lengths, and the files a
// directory holds after it: the input and those of the dry run, each as long as it said.
struct SetShown {
    Files names;
    std::vector<std::uintmax_t> lengths;  // of the parts; the checksum file's is not shown
};

SetShown dry_run_of(const std::string& file, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"split", "--dry-run"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file);
    const TpartsRun run = run_tparts(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    SetShown shown;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(": ") != std::string::npos) continue;  // the summary
        std::istringstream fields(line);
        std::string name;
        std::uintmax_t length = 0;
        fields >> name;
        if (name.empty()) continue;
        shown.names.push_back(name);
        if (fields >> length) shown.lengths.push_back(length);
    }
    return shown;
}

// Splits `file` (already written) with the size left to tparts and `options`, and holds the
// set to what the dry run showed, byte for byte joined back to `bytes`.
void expect_split_as_counted(const std::string& file, const std::string& bytes,
                             const std::vector<std::string>& options) {
    const SetShown shown = dry_run_of(file, options);
    ASSERT_FALSE(shown.lengths.empty());
    std::vector<std::string> arguments = {"split", "-q"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file);
    const TpartsRun split = run_tparts(arguments);
    ASSERT_EQ(split.exit_code, 0) << split.err;
    Files expected = shown.names;
    expected.push_back(file);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(list_files(), expected);  // nothing of a split given up stays behind
    for (std::size_t part = 0; part < shown.lengths.size(); ++part) {
        EXPECT_EQ(std::filesystem::file_size(shown.names[part]), shown.lengths[part])
            << shown.names[part];
    }
    std::filesystem::create_directory("back");
    const TpartsRun join = run_tparts({"join", "-q", "-o", "back", shown.names[0]});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file(std::filesystem::path("back") / file) == bytes);
}

// `count` bytes: random ones (seeded) or zeros.
struct Stretch {
    bool random;
    std::size_t count;
};

struct GuessCase {
    const char* label;
    std::vector<Stretch> stretches;  // the file, in this order
    std::string limit;               // -n
};

void PrintTo(const GuessCase& guess, std::ostream* out) {
    *out << guess.label;
}

std::string bytes_of(const std::vector<Stretch>& stretches) {
    std::string bytes;
    std::uint64_t seed = 40;
    for (const Stretch& stretch : stretches) {
        bytes +=
            stretch.random ? random_bytes(stretch.count, ++seed) : std::string(stretch.count, '\0');
    }
    return bytes;
}

std::vector<Stretch> repeated(std::vector<Stretch> block, int times) {
    std::vector<Stretch> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), block.begin(), block.end());
    return all;
}

// With at most 10 parts, the file's size alone points past level 1 for each: level 0 (30000)
// holds at most 299999 characters, level 1 (50000) 499999, level 2 (100000) 999999.
const GuessCase kGuessCases[] = {
    // About 788000 characters, level 2: the size pointed to is the one counted.
    {"random_bytes_hold_the_guess", {{true, 600000}}, "10"},
    // A third of the characters random bytes take: level 0, seen from the first sixteenth.
    {"runs_throughout_give_up_early", repeated({{true, 4096}, {false, 8192}}, 44), "10"},
    // About 446000 characters, level 1, where the file's size points to level 3; nothing
    // shows it before the zeros.
    {"runs_at_the_end_give_up_late", {{true, 340000}, {false, 430000}}, "10"},
    // The same characters with the zeros first: given up at once, then counted.
    {"runs_at_the_start_give_up_at_once", {{false, 430000}, {true, 340000}}, "10"},
};

class TpartsSizeGuess : public ::testing::TestWithParam<GuessCase> {
  private:
    ScratchDir scratch_;
};

TEST_P(TpartsSizeGuess, MakesTheSetTheCountChooses) {
    const std::string bytes = bytes_of(GetParam().stretches);
    write_file("data.bin", bytes);
    expect_split_as_counted("data.bin", bytes, {"-n", GetParam().limit});
}

INSTANTIATE_TEST_SUITE_P(Files, TpartsSizeGuess, ::testing::ValuesIn(kGuessCases),
                         [](const auto& run) { return std::string(run.param.label); });

class TpartsSizeGuessAtTheEdge : public ::testing::Test {
  private:
    ScratchDir scratch_;
};

// Random files whose text comes out within a few characters of filling three parts of
// level 0 (89999 characters), one byte longer each time: the file's size points to level 1
// for all of them, and only the characters the cut rule counts (the closing ones left out)
// say where level 0 stops fitting.
TEST_F(TpartsSizeGuessAtTheEdge, EveryLengthTakesTheLevelItsCountChooses) {
    const std::string random = random_bytes(68600, 7);
    // Found once by the dry run: the lengths around the last that fits level 0.
    std::size_t last_fitting = 0;
    for (std::size_t length = 68400; length <= 68600; length += 8) {
        write_file("edge.bin", random.substr(0, length));
        const SetShown shown = dry_run_of("edge.bin", {"-n", "3"});
        if (!shown.lengths.empty() && shown.lengths[0] == 30000) last_fitting = length;
    }
    ASSERT_GT(last_fitting, 68400u) << "the edge is not in the range looked at";
    ASSERT_LT(last_fitting, 68600u) << "the edge is not in the range looked at";
    std::filesystem::remove("edge.bin");
    for (std::size_t length = last_fitting - 8; length <= last_fitting + 16; ++length) {
        SCOPED_TRACE(length);
        const std::string bytes = random.substr(0, length);
        write_file("edge.bin", bytes);
        expect_split_as_counted("edge.bin", bytes, {"-n", "3"});
        for (const std::string& name : list_files()) std::filesystem::remove_all(name);
    }
}

}  // namespace
}  // namespace textparts::test
