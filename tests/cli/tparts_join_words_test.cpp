// tparts end to end: what join takes as its output ("-" for standard output, one set only),
// the words of its usage errors and results, and what join and info say of a set without its
// checksum file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// Twelve bytes with the line end. That number comes back in the verify line ("12 bytes") and in
// info's "rebuilt size: 12", and info's character counts hang on this text too, so a change here
// means changing those expectations.
const std::string kContent = "hello world\n";

// Takes its list by value, so the caller's stays as it was. Lists compared with the result must be
// written in byte order: "report_txt.sha256" stands before "report_txt00.txt" because '.' (0x2E)
// sorts before '0' (0x30).
Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

// Base of the fixtures below, also used directly by the plain tests. The set is not made in SetUp
// because each test chooses whether it has a checksum file, so a test must call make_set first.
class JoinWords : public ::testing::Test {
  protected:
    // report.txt split into report_txt00.txt, with or without report_txt.sha256, and
    // report.txt gone.
    void make_set(bool with_checksum) {
        write_file("report.txt", kContent);
        const TpartsRun split =
            run_tparts({"split", with_checksum ? "--checksum" : "--no-checksum", "report.txt"});
        // A failed ASSERT leaves make_set but not the test that called it; the split's own error
        // text is added so that the first failure shown explains the later ones.
        ASSERT_EQ(split.exit_code, 0) << split.err;
        // With the source gone, a report.txt seen later can only have come from join, and join
        // meets no existing file of that name.
        fs::remove("report.txt");
    }
    // A member, so it is set up before the test's body and lasts until the test is over. The tests
    // use relative names throughout.
    ScratchDir dir_;
};

// `name` ends up in the test's name, so it must be unique and made of letters, digits and
// underscores; `options` are the words placed between "join" and the part file.
struct StandardOutputCase {
    const char* name;
    std::vector<std::string> options;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be listed as
// the raw bytes of the struct.
void PrintTo(const StandardOutputCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface rather than TestWithParam, since JoinWords is a Test already and
// TestWithParam would bring in a second Test base.
class JoinToStandardOutput : public JoinWords,
                             public ::testing::WithParamInterface<StandardOutputCase> {};

// "-" is standard output, as --stdout is: the bytes come out there and no file named "-" is
// made.
TEST_P(JoinToStandardOutput, WritesTheFileThereAndNoFile) {
    make_set(true);
    std::vector<std::string> arguments{"join"};
    // The case {"--output", "-"} gives join --output - report_txt00.txt; the part file must come
    // last, so that "-" is read as the option's value.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back("report_txt00.txt");
    const TpartsRun join = run_tparts(arguments);
    EXPECT_EQ(join.exit_code, 0) << join.err;
    // Compared as a whole, so a message mixed into standard output would fail here; the result
    // line belongs on standard error.
    EXPECT_EQ(join.out, kContent);
    EXPECT_EQ(join.err, "tparts: standard output: matches report_txt.sha256\n");
    EXPECT_EQ(sorted(list_files()), (Files{"report_txt.sha256", "report_txt00.txt"}));
}

// The long option is tried with its value as a word of its own and after an equals sign, since the
// two spellings are parsed differently. --output-dir must give "-" the same meaning and not look
// for a directory of that name.
INSTANTIATE_TEST_SUITE_P(Names, JoinToStandardOutput,
                         ::testing::Values(StandardOutputCase{"stdout", {"--stdout"}},
                                           StandardOutputCase{"output", {"--output", "-"}},
                                           StandardOutputCase{"output_equals", {"--output=-"}},
                                           StandardOutputCase{"o", {"-o", "-"}},
                                           StandardOutputCase{"output_dir", {"--output-dir", "-"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// `err` is the whole of standard error. `exit_code` is 2 where the command line itself is wrong
// and 1 where it is well formed but the directory it names is missing.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
    int exit_code;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class JoinUsage : public JoinWords, public ::testing::WithParamInterface<UsageCase> {};

// Each is refused with one line that says what is wrong, and nothing is written.
TEST_P(JoinUsage, IsRefusedInOneLineWithNothingWritten) {
    make_set(true);
    // A second set, other.txt's.
    write_file("other.txt", "other\n");
    ASSERT_EQ(run_tparts({"split", "other.txt"}).exit_code, 0);
    fs::remove("other.txt");
    // Taken after both splits and both removals, so the comparison at the end sees just what the
    // refused command did.
    const Files before = sorted(list_files());
    const TpartsRun run = run_tparts(GetParam().arguments);
    EXPECT_EQ(run.exit_code, GetParam().exit_code);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(sorted(list_files()), before);
}

// Where two sets are given, the message names the first argument that departs from the set before
// it. For "-o -" it speaks of --stdout, as the two mean the same. The split case passes a file
// that exists, so the refusal can only be for the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinUsage,
    ::testing::Values(
        UsageCase{"unknown_command",
                  {"bogus"},
                  "tparts: unknown command 'bogus'; see tparts --help\n",
                  2},
        UsageCase{"unknown_command_with_parts",
                  {"joni", "report_txt00.txt"},
                  "tparts: unknown command 'joni'; see tparts --help\n",
                  2},
        UsageCase{"output_in_a_missing_directory",
                  {"join", "--output", "nowhere/x", "report_txt00.txt"},
                  "tparts: nowhere: no such directory\n",
                  1},
        UsageCase{"output_with_two_sets",
                  {"join", "--output", "both", "report_txt00.txt", "other_txt00.txt"},
                  "tparts: --output takes one set, but other_txt00.txt is of another set than "
                  "report_txt00.txt\n",
                  2},
        UsageCase{"split_into_standard_output",
                  {"split", "-o", "-", "report_txt00.txt"},
                  "tparts: split -o -: a set is files, and standard output is none: name a "
                  "directory\n",
                  2},
        UsageCase{"stdout_with_two_sets",
                  {"join", "-o", "-", "report_txt00.txt", "other_txt00.txt"},
                  "tparts: --stdout takes one set, but other_txt00.txt is of another set than "
                  "report_txt00.txt\n",
                  2}),
    [](const auto& test) { return std::string(test.param.name); });

// --output with two arguments of the one set is no usage error.
TEST_F(JoinWords, OutputWithTwoArgumentsOfOneSetIsJoined) {
    make_set(true);
    const TpartsRun join =
        run_tparts({"join", "--output", "out", "report_txt00.txt", "report_txt00.txt"});
    // The set is joined once.
    EXPECT_EQ(join.exit_code, 0) << join.err;
    // Contents equal to one copy of the text: joining the set once per argument would have doubled
    // it or met its own output.
    EXPECT_EQ(read_file("out"), kContent);
    // 35 is the length of the literal: 13 for "tparts: out: ", 8 for "matches " and 14 for
    // "report_txt.sha". The two must change together, or the comparison fails on a correct
    // message.
    EXPECT_EQ(join.err.substr(0, 35), "tparts: out: matches report_txt.sha");
}

// A set of one part is "1 part".
TEST_F(JoinWords, VerifySaysOnePart) {
    make_set(true);
    const TpartsRun verify = run_tparts({"verify", "report_txt00.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    // The count is of the rebuilt file's bytes, 12 for kContent, and not of the characters in the
    // part file.
    EXPECT_EQ(verify.out, "report_txt00.txt: sound, 1 part, 12 bytes, matches report_txt.sha256\n");
}

// `err` is the whole of standard error, so the quiet case, with an empty text, demands complete
// silence.
struct NoChecksumCase {
    const char* name;
    bool quiet;
    std::string err;
};

void PrintTo(const NoChecksumCase& c, std::ostream* out) {
    *out << c.name;
}

class JoinWithoutChecksum : public JoinWords,
                            public ::testing::WithParamInterface<NoChecksumCase> {};

// Without the checksum file the name is the set's; one line says that the file brings the
// original back, and -q leaves it off.
TEST_P(JoinWithoutChecksum, SaysTheChecksumFileBringsTheNameBack) {
    make_set(false);
    std::vector<std::string> arguments{"join", "report_txt00.txt"};
    // The option is put after the file name on purpose or not at all; either way tparts has to
    // accept it in that place.
    if (GetParam().quiet) arguments.push_back("-q");
    const TpartsRun join = run_tparts(arguments);
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.out, "");
    EXPECT_EQ(join.err, GetParam().err);
    // The set name report_txt has lost the dot of report.txt. Join puts a dot after the underscore
    // and keeps the underscore, which gives report_.txt.
    EXPECT_EQ(sorted(list_files()), (Files{"report_.txt", "report_txt00.txt"}));
    EXPECT_EQ(read_file("report_.txt"), kContent);
}

INSTANTIATE_TEST_SUITE_P(
    Verbosity, JoinWithoutChecksum,
    ::testing::Values(NoChecksumCase{"told", false,
                                     "tparts: report_.txt: content not confirmed: there is no "
                                     "report_txt.sha256 (it would also bring back the file's "
                                     "original name)\n"},
                      NoChecksumCase{"quiet", true, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// `joins_to` is used twice: as the text info must print and as the name of the file read back
// after the join.
struct InfoCase {
    const char* name;
    bool with_checksum;
    std::string joins_to;
    std::string checksum_file;
};

void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class InfoNames : public JoinWords, public ::testing::WithParamInterface<InfoCase> {};

// info shows the name join will write, and whether it found the checksum file that gives it.
TEST_P(InfoNames, ShowsTheNameJoinWrites) {
    make_set(GetParam().with_checksum);
    const Files before = sorted(list_files());
    const TpartsRun info = run_tparts({"info", "report_txt00.txt"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // The whole output is compared, so a line added to info, or two lines in another order, must
    // be followed here.
    EXPECT_EQ(info.out,
              "first part: report_txt00.txt\n"
              "set name: report_txt\n"
              "set code: 0000\n"
              "parts: 1\n"
              "characters: 36\n"
              "packed text: 17\n"
              "joins to: " +
                  GetParam().joins_to +
                  "\n"
                  "checksum file: " +
                  GetParam().checksum_file +
                  "\n"
                  "rebuilt size: 12\n");
    // Checked before the join below, which adds a file of its own; here the listing shows that
    // info wrote none.
    EXPECT_EQ(sorted(list_files()), before);
    // join writes the very name info showed.
    ASSERT_EQ(run_tparts({"join", "-q", "report_txt00.txt"}).exit_code, 0);
    // Looked up under the expected name rather than a fixed one, which ties what info printed to
    // what join did.
    EXPECT_EQ(read_file(GetParam().joins_to), kContent);
}

INSTANTIATE_TEST_SUITE_P(
    Checksum, InfoNames,
    ::testing::Values(InfoCase{"with_checksum", true, "report.txt", "report_txt.sha256"},
                      InfoCase{"without_checksum", false, "report_.txt", "none"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace textparts::test
