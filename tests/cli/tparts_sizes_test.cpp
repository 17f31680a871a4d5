// The sizes split takes and the names it gives, run through the real tparts in fresh
// directories: auto and --parts always find a size that fits, units read as people write
// them, and every file left behind is the one meant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// Plain and parameterized tests alike derive from this fixture. They use relative names such as
// data.bin and compare whole directory listings, so a file left over from elsewhere would fail
// them.
class TpartsSizes : public ::testing::Test {
  protected:
    // The parts of `prefix` in the working directory joined back into `name` in "back":
    // they must give `bytes` again.
    static void expect_joins_to(const std::string& first_part, const std::string& bytes) {
        // A failed ASSERT here leaves only this helper, not the test that called it, and "back"
        // then stays in place.
        fs::create_directory("back");
        const TpartsRun join = run_tparts({"join", "-q", "-o", "back", first_part});
        ASSERT_EQ(join.exit_code, 0) << join.err;
        // The rebuilt file is found by listing "back", so the helper works whatever name the join
        // chose, and a second file there fails the test.
        const Files back = list_files("back");
        ASSERT_EQ(back.size(), 1u);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch,
        // and these can be megabytes of binary.
        EXPECT_TRUE(read_file(fs::path("back") / back[0]) == bytes);
        fs::remove_all("back");
    }

  private:
    // Not used by name: it is built before the test body runs and destroyed after it, so its
    // lifetime is what matters.
    ScratchDir scratch_;
};

// The names data_bin00.txt ... of `parts` parts, the checksum file first.
Files set_files(int parts) {
    // The order is already the sorted one, since '.' comes before both '_' and '0' in ASCII.
    // set_files(2) gives data.bin, data_bin.sha256, data_bin00.txt, data_bin01.txt, and callers
    // compare it with list_files() without sorting.
    Files names = {"data.bin", "data_bin.sha256"};
    for (int number = 0; number < parts; ++number) {
        // One zero is put before a single digit, so the names have two digits up to part 99.
        names.push_back("data_bin" + std::string(number < 10 ? "0" : "") + std::to_string(number) +
                        ".txt");
    }
    return names;
}

// One row of SizesThatFit. The data comes from a fixed seed, so the counts of parts given here
// hold from run to run.
struct SizeRun {
    const char* label;
    std::size_t bytes;  // of random data in data.bin
    std::vector<std::string> options;
    int parts;               // made
    // Also shows how units are read: "64KiB" is 64 * 1024 = 65536, while "40k" and "40K" are both
    // 40 * 1000 = 40000.
    std::int64_t part_size;  // part 00's length; 0: the smallest that fits, checked below
    // These go beside an explicit -s, which --parts excludes, so the rows that split with --parts
    // 2 give -n 2 here instead. An empty list skips the check.
    std::vector<std::string> one_less;  // options that must refuse part_size - 1, or none
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// type it prints. The same goes for the other overloads below.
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

// WithParamInterface adds the parameter to a fixture that is itself a plain Test, so TEST_F and
// TEST_P tests can share TpartsSizes.
class SizesThatFit : public TpartsSizes, public ::testing::WithParamInterface<SizeRun> {};

// Splits, checks the names and the size, tries one character less where the row asks for it, then
// joins. The join comes last and works on the set the first split made, which shows the refused
// run did it no harm.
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
    // Read from the disk and not from the row, because rows with part_size 0 don't know it
    // beforehand and the check below needs it to subtract one.
    const auto part_size = static_cast<std::int64_t>(fs::file_size("data_bin00.txt"));
    if (c.part_size > 0) {
        EXPECT_EQ(part_size, c.part_size);
    }
    // Nothing smaller fits: one character less is refused, and nothing is written.
    if (!c.one_less.empty()) {
        // The second split writes to its own directory, where the names of the set just made are
        // not taken. What refuses it is then the size and not a file that exists already.
        fs::create_directory("smaller");
        std::vector<std::string> smaller = {"split",   "-q", "-o",
                                            "smaller", "-s", std::to_string(part_size - 1)};
        smaller.insert(smaller.end(), c.one_less.begin(), c.one_less.end());
        smaller.push_back("data.bin");
        const TpartsRun refused = run_tparts(smaller);
        // A size that is well formed but doesn't fit gives exit code 1. Options that are wrong in
        // themselves give 2, as RefusedSizes checks.
        EXPECT_EQ(refused.exit_code, 1) << refused.err;
        EXPECT_NE(refused.err.find("would need"), std::string::npos) << refused.err;
        EXPECT_TRUE(fs::is_empty("smaller"));
        // remove takes an empty directory only and throws on one with something in it, so a stray
        // file can't be deleted unnoticed.
        fs::remove("smaller");
    }
    expect_joins_to("data_bin00.txt", bytes);
    EXPECT_EQ(list_files(), set_files(c.parts));
}

// The label becomes the last piece of the test's name, so labels must be unique within a table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Auto, SizesThatFit, ::testing::ValuesIn(kSizeRuns),
                         [](const ::testing::TestParamInfo<SizeRun>& c) { return c.param.label; });

// Standard input is counted as it is copied aside: auto goes past the levels there too.
TEST_F(TpartsSizes, AutoPastTheLastLevelFromStandardInput) {
    const std::string bytes = random_bytes(8000000, 6);
    // With --name data.bin the set gets the same names as one split from a file called data.bin,
    // so set_files() serves here too.
    const TpartsRun split =
        run_tparts({"split", "-q", "-n", "2", "--name", "data.bin", "-"}, bytes);
    ASSERT_EQ(split.exit_code, 0) << split.err;
    Files expected = set_files(2);
    // The input came through the pipe, so there is no data.bin in the directory and the first name
    // has to go.
    expected.erase(expected.begin());
    EXPECT_EQ(list_files(), expected);
    // Level 7 holds 5 million characters a part. About 10.7 million in two parts need some 5.35
    // million each, so a longer part 00 shows that the size went past the levels.
    EXPECT_GT(fs::file_size("data_bin00.txt"), 5000000u);
    expect_joins_to("data_bin00.txt", bytes);
}

// One row of RefusedSizes. The message is the whole of standard error, so any change of wording in
// tparts must be made here too.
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
    // An input that splits without trouble, so the options are the one thing left to refuse.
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

// ---- names ------------------------------------------------------------------------------

fs::path utf8_path(const std::string& utf8) {
    // The bytes go through u8string because a path built from a plain std::string is read in the
    // system's narrow encoding, which on Windows need not be UTF-8.
    return {std::u8string(utf8.begin(), utf8.end())};
}

// Every file below `dir`, as UTF-8 relative paths with '/', sorted.
Files files_below(const fs::path& dir = ".") {
    Files files;
    // Directories are skipped, so an empty one doesn't show in the result and tests that care must
    // look for it themselves. Links to directories are not entered.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_directory()) continue;
        // lexically_relative drops the leading "./" that iterating over "." gives, and the generic
        // form has '/' on Windows too, so expected names can be written one way.
        const std::u8string name = entry.path().lexically_relative(dir).generic_u8string();
        files.emplace_back(name.begin(), name.end());
    }
    // The iterator gives entries in no specified order, so without the sort the comparisons could
    // fail at random.
    std::sort(files.begin(), files.end());
    return files;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct ShortenedName {
    const char* label;
    std::string file;
    // At most 39 bytes, with the extension's dot turned into '_'. For 25 two-byte characters and
    // ".pdf", "_pdf" takes 4 bytes and leaves 35: 17 characters fill 34, an 18th would need 36, so
    // the name ends up 38 bytes long. The ASCII row uses all 39, as 35 + 4.
    std::string set;  // the set name it makes
};

void PrintTo(const ShortenedName& c, std::ostream* out) {
    *out << c.label;
}

// Each cut falls where the 39th byte, or the stem's share of it before a kept extension,
// would split a character of two, three or four bytes.
const ShortenedName kShortenedNames[] = {
    {"two_byte_characters_before_an_extension", repeated("\xC3\xA9", 25) + ".pdf",
     repeated("\xC3\xA9", 17) + "_pdf"},
    {"four_byte_characters_before_an_extension", repeated("\xF0\x9F\x98\x80", 12) + ".txt",
     repeated("\xF0\x9F\x98\x80", 8) + "_txt"},
    {"three_byte_characters_without_an_extension", "ab" + repeated("\xE6\x97\xA5", 15),
     "ab" + repeated("\xE6\x97\xA5", 12)},
    {"a_long_extension_cut_at_a_character", "a." + repeated("\xC3\xA9", 20),
     "a_" + repeated("\xC3\xA9", 18)},
    {"ascii_is_cut_at_the_byte", std::string(50, 'x') + ".bin", std::string(35, 'x') + "_bin"},
};

class ShortenedNames : public TpartsSizes, public ::testing::WithParamInterface<ShortenedName> {};

// Runs without -q, since the notice about the shortened name is part of what is checked.
TEST_P(ShortenedNames, AreCutAtACharacterAndSaidOnce) {
    const ShortenedName& c = GetParam();
    write_file(utf8_path(c.file), "abc");
    const TpartsRun split = run_tparts({"split", c.file});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    // Equality with the whole of standard error also shows that the notice comes once and that
    // nothing else is said.
    EXPECT_EQ(split.err, "tparts: " + c.file + ": the set name was shortened to '" + c.set + "'\n");
    Files expected = {c.file, c.set + ".sha256", c.set + "00.txt"};
    // Whether the input sorts before or after its set depends on the row: "a." comes before "a_",
    // but fifty x's come after thirty-five x's and '_'.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_below(), expected);
    // The checksum file keeps the whole name for the join.
    fs::create_directory("back");
    const TpartsRun join = run_tparts({"join", "-q", "-o", "back", c.set + "00.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    // The join is given the shortened name of part 00 and must still rebuild the file under its
    // full name.
    EXPECT_EQ(files_below("back"), Files{c.file});
    EXPECT_EQ(read_file(fs::path("back") / utf8_path(c.file)), "abc");
}

INSTANTIATE_TEST_SUITE_P(Names, ShortenedNames, ::testing::ValuesIn(kShortenedNames),
                         [](const ::testing::TestParamInfo<ShortenedName>& c) {
                             return c.param.label;
                         });

// A name that needs no cut is not said to be shortened.
TEST_F(TpartsSizes, ANameOf39BytesIsNotShortened) {
    // 35 + 4 = 39 bytes, the longest name that is kept whole. One byte more would be cut.
    const std::string file = std::string(35, 'y') + ".bin";
    write_file(file, "abc");
    const TpartsRun split = run_tparts({"split", file});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
}

// One row of Collisions: inputs that lead to one set name, through shortening, --name or a
// repeated argument.
struct Collision {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> options;
    std::string message;
};

void PrintTo(const Collision& c, std::ostream* out) {
    *out << c.label;
}

// The two names differ only after 40 bytes of two-byte characters, and the cut keeps 34 of those,
// so both become kLongSet. These constants must stay above kCollisions, because globals in a file
// are initialized from top to bottom and the table's messages are built from them.
const std::string kLongA = repeated("\xC3\xA9", 20) + "a.pdf";
const std::string kLongB = repeated("\xC3\xA9", 20) + "b.pdf";
const std::string kLongSet = repeated("\xC3\xA9", 17) + "_pdf";

const Collision kCollisions[] = {
    {"names_cut_alike",
     {kLongA, kLongB},
     {},
     "tparts: both " + kLongA + " and " + kLongB + " make the set '" + kLongSet +
         "': split them one at a time or use --name\n"},
    {"names_cut_alike_with_force",
     {kLongA, kLongB},
     {"-f"},
     "tparts: both " + kLongA + " and " + kLongB + " make the set '" + kLongSet +
         "': split them one at a time or use --name\n"},
    {"one_name_for_two_files",
     {"a.pdf", "b.pdf"},
     {"--name", "same.pdf"},
     "tparts: both a.pdf and b.pdf make the set 'same_pdf': split them one at a time\n"},
    {"a_file_and_standard_input_of_its_name",
     {"a.pdf", "-"},
     {"--name", "a.pdf"},
     "tparts: both a.pdf and standard input make the set 'a_pdf': split them one at a time\n"},
    {"the_same_file_twice",
     {"a.pdf", "c.bin", "a.pdf"},
     {"-f"},
     "tparts: both a.pdf and a.pdf make the set 'a_pdf': split them one at a time or use "
     "--name\n"},
};

class Collisions : public TpartsSizes, public ::testing::WithParamInterface<Collision> {};

TEST_P(Collisions, AreRefusedBeforeAnythingIsWritten) {
    const Collision& c = GetParam();
    Files before;
    for (const std::string& file : c.files) {
        // "-" stands for standard input and is no file to create. A name given twice is written
        // and recorded once: a.pdf, c.bin, a.pdf leaves two entries in `before`, matching the two
        // files on disk.
        if (file == "-" || fs::exists(utf8_path(file))) continue;
        write_file(utf8_path(file), file);
        before.push_back(file);
    }
    std::sort(before.begin(), before.end());
    std::vector<std::string> arguments = {"split"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    // The piped text is supplied for all rows, though just one of them names standard input.
    const TpartsRun split = run_tparts(arguments, "piped");
    EXPECT_EQ(split.exit_code, 2);
    EXPECT_EQ(split.err, c.message);
    // -f must not get past the refusal either: the rows that use it expect the same untouched
    // directory.
    EXPECT_EQ(files_below(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, Collisions, ::testing::ValuesIn(kCollisions),
                         [](const ::testing::TestParamInfo<Collision>& c) {
                             return c.param.label;
                         });

// --name names a file's set and the file a join rebuilds, as it does for standard input.
TEST_F(TpartsSizes, NameGivesAFileItsSetAndItsRebuiltName) {
    const std::string bytes = random_bytes(50000, 8);
    write_file("data.bin", bytes);
    // The name given replaces the input's own in two places: the set becomes report_txt, and the
    // checksum file records report.txt, from which the join takes the name it rebuilds.
    const TpartsRun split = run_tparts({"split", "-q", "--name", "report.txt", "data.bin"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    // The parentheses around the list are needed: the preprocessor doesn't group by braces, so the
    // commas would otherwise split it into more macro arguments.
    EXPECT_EQ(files_below(), (Files{"data.bin", "report_txt.sha256", "report_txt00.txt",
                                    "report_txt01.txt", "report_txt02.txt"}));
    // A checksum line ends with two spaces and the file's name, so searching for both ends catches
    // a name that is longer on either side.
    EXPECT_NE(read_file("report_txt.sha256").find("  report.txt\n"), std::string::npos);
    fs::create_directory("back");
    const TpartsRun join = run_tparts({"join", "-q", "-o", "back", "report_txt00.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(files_below("back"), Files{"report.txt"});
    EXPECT_TRUE(read_file("back/report.txt") == bytes);
}

// One row of OutputDirectories. `err` is written with '/' and adapted to the system in the test.
struct OutputDirectory {
    const char* label;
    std::string directory;
    bool verbose;
    int exit_code;
    std::string err;
};

void PrintTo(const OutputDirectory& c, std::ostream* out) {
    *out << c.label;
}

const OutputDirectory kOutputDirectories[] = {
    {"made_with_those_above_it", "x/y/z", true, 0,
     "tparts: made the directory x\ntparts: made the directory x/y\n"
     "tparts: made the directory x/y/z\n"},
    {"made_quietly_without_verbose", "x/y", false, 0, ""},
    {"below_one_there_already", "there/y", true, 0, "tparts: made the directory there/y\n"},
    {"there_already", "there", true, 0, ""},
    {"below_a_file", "a.pdf/y", true, 1,
     "tparts: a.pdf: is not a directory, so it can't take the output\n"},
};

class OutputDirectories : public TpartsSizes,
                          public ::testing::WithParamInterface<OutputDirectory> {};

TEST_P(OutputDirectories, AreMadeAsMkdirPMakesThem) {
    const OutputDirectory& c = GetParam();
    // Serves as the input and, in the row below_a_file, also as the file that stands where a
    // directory is needed.
    write_file("a.pdf", "abc");
    // Made for all rows. It doesn't disturb the listing at the end, because files_below() leaves
    // directories out.
    fs::create_directory("there");
    std::vector<std::string> arguments = {"split", "-o", c.directory, "a.pdf"};
    // Goes right after "split", ahead of -o and its value, so that pair stays together.
    if (c.verbose) arguments.insert(arguments.begin() + 1, "-v");
    const TpartsRun split = run_tparts(arguments);
    EXPECT_EQ(split.exit_code, c.exit_code);
    // The directories made are named as the system writes paths.
    std::string said = c.err;
#ifdef _WIN32
    // Replaces every slash in the message, which works as long as the messages hold slashes in
    // paths alone.
    std::replace(said.begin(), said.end(), '/', '\\');
#endif
    EXPECT_EQ(split.err, said);
    Files expected = {"a.pdf"};
    // On failure just a.pdf is expected, so a file written before the refusal would show. The
    // names keep '/' on Windows too, as files_below() returns them that way.
    if (c.exit_code == 0) {
        expected.push_back(c.directory + "/a_pdf.sha256");
        expected.push_back(c.directory + "/a_pdf00.txt");
        EXPECT_TRUE(fs::is_directory(c.directory));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_below(), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, OutputDirectories, ::testing::ValuesIn(kOutputDirectories),
                         [](const ::testing::TestParamInfo<OutputDirectory>& c) {
                             return c.param.label;
                         });

#ifndef _WIN32
// A link that leads nowhere is not followed to make a directory where it points.
TEST_F(TpartsSizes, NoDirectoryIsMadeThroughADanglingLink) {
    write_file("a.pdf", "abc");
    // "elsewhere" is never created, so the link dangles. Making link/y by following it would bring
    // "elsewhere" into being, which is checked below.
    fs::create_directory_symlink("elsewhere", "link");
    const TpartsRun split = run_tparts({"split", "-v", "-o", "link/y", "a.pdf"});
    EXPECT_EQ(split.exit_code, 1);
    EXPECT_EQ(split.err,
              "tparts: link: is a link that leads nowhere; no directory is made through it\n");
    EXPECT_FALSE(fs::exists("elsewhere"));
    // The link is listed like a file because is_directory() follows it and finds nothing there.
    EXPECT_EQ(files_below(), (Files{"a.pdf", "link"}));
}
#endif

// ---- dry run ----------------------------------------------------------------------------

// The bytes of every file below the working directory, to show that nothing changed.
std::vector<std::pair<std::string, std::string>> contents() {
    // The pairs come in the sorted order of files_below(), so two snapshots can be compared with
    // ==.
    std::vector<std::pair<std::string, std::string>> all;
    for (const std::string& file : files_below())
        all.emplace_back(file, read_file(utf8_path(file)));
    return all;
}

// One row of DryRuns. The same options go to a dry run and then to a real split, and both must end
// with `exit_code`.
struct DryRun {
    const char* label;
    std::vector<std::string> options;
    int exit_code;
    int parts;  // shown, 0 when it does not fit
};

void PrintTo(const DryRun& c, std::ostream* out) {
    *out << c.label;
}

// 100,000 random bytes make 5 parts at level 0 and 2 at --parts 2, and no 2 parts of
// level 0 hold them.
const DryRun kDryRuns[] = {
    {"auto", {}, 0, 5},
    {"parts", {"--parts", "2"}, 0, 2},
    {"a_level", {"-s", "1"}, 0, 3},
    {"into_a_missing_directory", {"-o", "new/dir"}, 0, 5},
    {"no_checksum", {"--no-checksum"}, 0, 5},
    {"does_not_fit", {"-s", "0", "-n", "2"}, 1, 0},
};

class DryRuns : public TpartsSizes, public ::testing::WithParamInterface<DryRun> {};

// The dry run shows the very parts the split then writes, and writes nothing itself.
TEST_P(DryRuns, ShowThePartsTheSplitWritesAndWriteNothing) {
    const DryRun& c = GetParam();
    write_file("data.bin", random_bytes(100000, 5));
    fs::create_directory("empty");
    const auto before = contents();
    std::vector<std::string> arguments = {"split", "--dry-run"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("data.bin");
    const TpartsRun dry = run_tparts(arguments);
    EXPECT_EQ(dry.exit_code, c.exit_code) << dry.err;
    EXPECT_EQ(contents(), before);
    // contents() sees files only, so directories are checked apart: this one must stay empty, and
    // "new", which the -o row names, must not have been made.
    EXPECT_TRUE(fs::is_empty("empty"));
    EXPECT_FALSE(fs::exists("new"));
    // Swaps --dry-run for -q and leaves the rest alone, so the two runs differ in nothing else.
    // The dry run has to come first, while the names are still free.
    arguments.erase(arguments.begin() + 1);
    arguments.insert(arguments.begin() + 1, "-q");
    const TpartsRun split = run_tparts(arguments);
    EXPECT_EQ(split.exit_code, c.exit_code) << split.err;
    // When the set doesn't fit, the dry run must fail with the same words as the split. The 5
    // parts it would need are those the auto row makes at the same level.
    if (c.exit_code != 0) {
        EXPECT_EQ(dry.out, "");
        EXPECT_EQ(dry.err, split.err);
        EXPECT_NE(dry.err.find("would need 5 parts"), std::string::npos) << dry.err;
        return;
    }
    // What the split wrote, line by line as the dry run showed it.
    // The names are the -o directory joined as the system joins paths.
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    // Recognizes the -o row by the shape of its options. A new row with -o and something more
    // would need this changed.
    const bool into_directory = c.options.size() == 2 && c.options[0] == "-o";
    // Only the joint is the system's own: on Windows the line reads new/dir\data_bin00.txt, with
    // the slash as typed in the option.
    const std::string directory = into_directory ? "new/dir" + separator : "";
    std::string expected;
    std::int64_t part_size = 0;
    for (int number = 0; number < c.parts; ++number) {
        // The zero is fixed in the text, so this holds for up to ten parts; the table's largest
        // count is 5.
        const std::string part = directory + "data_bin0" + std::to_string(number) + ".txt";
        // Must stop here if the part is missing, since file_size throws for a file that isn't
        // there.
        ASSERT_TRUE(fs::exists(part)) << part;
        const auto length = static_cast<std::int64_t>(fs::file_size(part));
        // The summary gives the length of part 00 as the size. Later parts don't change it, as the
        // last one may be shorter.
        if (number == 0) part_size = length;
        expected += part + "  " + std::to_string(length) + "\n";
    }
    const bool checksum = c.options.empty() || c.options[0] != "--no-checksum";
    if (checksum) expected += directory + "data_bin.sha256\n";
    // The limit in the summary is the number given to --parts, or 100 where the row sets none.
    // "parts" is always plural here because the successful rows make at least two; a single one
    // reads "1 part of", as in the next test.
    expected += "data.bin: " + std::to_string(c.parts) + " parts of " + std::to_string(part_size) +
                " characters, within the limit of " +
                (!c.options.empty() && c.options[0] == "--parts" ? "2" : "100") +
                "; nothing written (dry run)\n";
    EXPECT_EQ(dry.out, expected);
    EXPECT_EQ(dry.err, "");
    // Counts what the split added, so a file the dry run didn't mention fails: the auto row has 1
    // + 5 + 1 = 7 files, the one without a checksum 6.
    EXPECT_EQ(files_below().size(),
              before.size() + static_cast<std::size_t>(c.parts) + (checksum ? 1U : 0U));
}

INSTANTIATE_TEST_SUITE_P(Split, DryRuns, ::testing::ValuesIn(kDryRuns),
                         [](const ::testing::TestParamInfo<DryRun>& c) { return c.param.label; });

// A name the split would find taken is said, the dry run fails as the split would, and
// still nothing is written.
TEST_F(TpartsSizes, ADryRunSaysWhichNameIsTaken) {
    write_file("data.bin", random_bytes(1000, 5));
    // Takes the name of the first part. Its text differs from anything the split would write
    // there, so the snapshot below would show it replaced.
    write_file("data_bin00.txt", "mine");
    const auto before = contents();
    const TpartsRun dry = run_tparts({"split", "--dry-run", "data.bin"});
    EXPECT_EQ(dry.exit_code, 1);
    EXPECT_EQ(dry.err, "tparts: data_bin00.txt: exists already (use --force to replace it)\n");
    // The summary is still printed although the run fails, so the reader learns both the taken
    // name and the size.
    EXPECT_NE(dry.out.find("data.bin: 1 part of "), std::string::npos) << dry.out;
    EXPECT_EQ(contents(), before);
}

}  // namespace
}  // namespace textparts::test
