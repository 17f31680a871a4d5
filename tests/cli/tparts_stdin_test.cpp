// tparts end to end: a set read from standard input ("-") as pasted text: the parts one after
// another as `cat *.txt` gives them or as a mail holds them, with labels, quote marks and
// blank lines; the count the result gives; a paste cut short; an output that exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testdata/sample_bytes.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"

namespace textparts::test {
namespace {

using Files = std::vector<std::string>;

// Both join and verify end their result with these words, so the tests below compare whole
// messages against this one string.
const std::string kNoChecksum = "content not confirmed: no checksum file comes with standard input";
// Stands in sorted order, which is also part order: `list_files()` is compared with it as a whole,
// so a stray file fails a test as surely as a lost part does, and `quoted_mail` takes the name of
// part n from index n.
const Files kSetFiles = {"data_bin00.txt", "data_bin01.txt", "data_bin02.txt", "data_bin03.txt"};

// The length is repeated as text in the tests below ("100000 bytes" from verify, "rebuilt size:
// 100000" from info), so a change here has to be made there too.
std::string sample() {
    std::string bytes(100000, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), 21);
    return bytes;
}

// Takes `files` by value, so the shared constant stays as it is. The sort matters because lists
// are compared by position: "data_.bin" belongs before "data_bin00.txt", as '.' sorts before 'b',
// while `push_back` puts it last.
Files with(Files files, const std::string& more) {
    files.push_back(more);
    std::sort(files.begin(), files.end());
    return files;
}

// The parts of data.bin (100,000 random bytes, parts of 40,000 characters), data.bin gone.
class StandardInputJoin : public ::testing::Test {
  public:
    // A failed ASSERT in here keeps the test body from running, so a test can count on four parts
    // being loaded.
    void SetUp() override {
        write_file("data.bin", kData);
        const TpartsRun split = run_tparts({"split", "--no-checksum", "-s", "40000", "data.bin"});
        ASSERT_EQ(split.exit_code, 0) << split.err;
        std::filesystem::remove("data.bin");
        for (const std::string& name : kSetFiles) parts_.push_back(read_file(name));
        // Proves both that the split made exactly these four files and that the input is gone,
        // which the listings at the end of the tests build on.
        ASSERT_EQ(list_files(), kSetFiles);
    }

    // The parts, each behind `before` and followed by `after`.
    [[nodiscard]] std::string pasted(const std::string& before, const std::string& after) const {
        // The parts are joined exactly as they were read. With an empty `before` and "\n" after,
        // each full part takes 40001 characters; the cut positions in the refused cases are
        // counted from that.
        std::string text;
        for (const std::string& part : parts_) text += before + part + after;
        return text;
    }

    // A mail that quotes the parts: a label before each, its lines wrapped at 76 with the
    // trailing spaces some mail programs add, a quoted blank line after it.
    [[nodiscard]] std::string quoted_mail() const {
        std::string text = "On Monday, Ann wrote:\n> Here are the parts.\n>\n";
        for (std::size_t n = 0; n < parts_.size(); ++n) {
            // Labels count from 1 but file names from 0, so the first one reads "Part 1 of 4:
            // data_bin00.txt".
            text += "> Part " + std::to_string(n + 1) + " of " + std::to_string(parts_.size()) +
                    ": " + kSetFiles[n] + "\n";
            // A full part of 40000 characters gives 526 lines of 76 and a last one of 24, as
            // `substr` stops at the end of the part.
            for (std::size_t at = 0; at < parts_[n].size(); at += 76) {
                text += "> " + parts_[n].substr(at, 76) + " \r\n";
            }
            text += ">\n";
        }
        // The closing lines are unquoted and follow the last part, so the tests that use this mail
        // also cover text standing behind the end of the set.
        return text + "\nThanks!\n-- \nBob\n";
    }

    // Initialised with the fixture object, hence before `SetUp` writes it out. It stays in memory
    // as the reference for every rebuilt file once data.bin is removed.
    const std::string kData = sample();
    ScratchDir dir_;
    // Empty until `SetUp` has run, then in part order.
    std::vector<std::string> parts_;
};

// `text` is a function and not a finished string because the cases are built when the tests are
// registered, before any fixture has split a file. The lambdas capture nothing, which lets them
// convert to this plain pointer.
struct PastedCase {
    const char* name;
    std::string (*text)(const StandardInputJoin&);
    std::string count_words;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const PastedCase& c, std::ostream* out) {
    *out << c.name;
}

class PastedTexts : public StandardInputJoin, public ::testing::WithParamInterface<PastedCase> {
  public:
    // Call it from a test body: `GetParam` needs a running parameterised test, and the case's
    // function reads the parts loaded by `SetUp`.
    [[nodiscard]] std::string text() const { return GetParam().text(*this); }
};

// Expected where the parts are pasted with nothing between them. The set still joins and verifies;
// just the count is missing from the result.
const std::string kNotCounted =
    "parts not counted (the text does not show where one part ends and the next begins)";

TEST_P(PastedTexts, JoinRebuildsTheFileAndSaysHowManyPartsItShowed) {
    const TpartsRun join = run_tparts({"join", "-"}, text());
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, "tparts: data_.bin: joined from standard input, " + GetParam().count_words +
                            ", " + kNoChecksum + "\n");
    EXPECT_EQ(join.out, "");
    EXPECT_EQ(list_files(), with(kSetFiles, "data_.bin"));
    EXPECT_EQ(read_file("data_.bin"), kData);
}

// Unlike join, verify reports on standard output and leaves standard error empty. The listing
// shows that it wrote no file.
TEST_P(PastedTexts, VerifyFindsTheSetSound) {
    const TpartsRun verify = run_tparts({"verify", "-"}, text());
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, "standard input: sound, " + GetParam().count_words + ", 100000 bytes, " +
                              kNoChecksum + "\n");
    EXPECT_EQ(verify.err, "");
    EXPECT_EQ(list_files(), kSetFiles);
}

// Each case runs through both tests above. Its name becomes part of the test name, so it must be
// unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, PastedTexts,
    ::testing::Values(
        // cat *.txt of parts saved with a line end each
        PastedCase{"cat_of_parts_with_line_ends",
                   [](const StandardInputJoin& set) { return set.pasted("", "\n"); }, "4 parts"},
        PastedCase{"parts_with_blank_lines_between",
                   [](const StandardInputJoin& set) { return set.pasted("", "\r\n\r\n"); },
                   "4 parts"},
        PastedCase{"a_quoted_mail_with_labels",
                   [](const StandardInputJoin& set) { return set.quoted_mail(); }, "4 parts"},
        // cat *.txt of the parts as split writes them: one unbroken run
        PastedCase{"cat_of_parts_without_line_ends",
                   [](const StandardInputJoin& set) { return set.pasted("", ""); }, kNotCounted}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(StandardInputJoin, InfoShowsTheSetAndItsCount) {
    const TpartsRun info = run_tparts({"info", "-"}, quoted_mail());
    EXPECT_EQ(info.exit_code, 0) << info.err;
    const std::string start = "first part: standard input\nset name: data_bin\n";
    EXPECT_EQ(info.out.substr(0, start.size()), start);
    // The line ends around the text pin a whole line, so a count of 40 would not pass for 4.
    EXPECT_NE(info.out.find("\nparts: 4\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\njoins to: data_.bin\nchecksum file: none\nrebuilt size: 100000\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(list_files(), kSetFiles);
}

// `err` is the complete standard error, the same for both forms of join and for verify.
struct RefusedCase {
    const char* name;
    std::string (*text)(const StandardInputJoin&);
    std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedTexts : public StandardInputJoin, public ::testing::WithParamInterface<RefusedCase> {};

// Nothing is written, not even under a temporary name, and the message says why.
TEST_P(RefusedTexts, GiveNoFile) {
    const std::string text = GetParam().text(*this);
    // One run derives the output name and the other is given it; after a refusal neither data_.bin
    // nor x.bin may be there.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"join", "-"}, {"join", "--output", "x.bin", "-"}}) {
        const TpartsRun join = run_tparts(arguments, text);
        EXPECT_EQ(join.exit_code, 1);
        EXPECT_EQ(join.err, GetParam().err);
        EXPECT_EQ(join.out, "");
        EXPECT_EQ(list_files(), kSetFiles);
    }
    const TpartsRun verify = run_tparts({"verify", "-"}, text);
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err, GetParam().err);
    EXPECT_EQ(verify.out, "");
}

// Part 00 with its line end is 40001 characters, so `substr(40001)` begins at part 01. In the
// label case, "Part: " adds five characters once its space is skipped, which makes 40005 for parts
// 01 and 02; part 00 stays at 40000, as its label stands before the set begins.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedTexts,
    ::testing::Values(
        // The paste stops inside part 02: the text runs out before the end mark.
        RefusedCase{"a_paste_cut_short",
                    [](const StandardInputJoin& set) {
                        // Part 02 starts at 2 * 40001 = 80002, so 5000 of its characters remain
                        // and the message counts three parts.
                        const std::string text = set.pasted("", "\n");
                        return text.substr(0, 2 * 40001 + 5000);
                    },
                    "tparts: standard input: the text ends before the end of the set (after 3 "
                    "parts): a part is missing or cut short\n"},
        // Part 01 lost 4 characters, a whole group: what is left still decodes.
        RefusedCase{"a_part_cut_short_inside",
                    [](const StandardInputJoin& set) {
                        // Part 01 starts at 40002, behind part 00 and two line ends. The cut lies
                        // 1000 characters into it and leaves 40000 - 4 = 39996.
                        std::string text = set.pasted("", "\n\n");
                        return text.erase(40000 + 2 + 1000, 4);
                    },
                    "tparts: part 01 of standard input: truncated: holds 39996 characters where "
                    "the other parts before the last hold 40000\n"},
        RefusedCase{"part_00_left_out",
                    [](const StandardInputJoin& set) { return set.pasted("", "\n").substr(40001); },
                    "tparts: standard input: holds no part 00 of a set (no header beginning "
                    "with ZQWK); pipe in the parts' text, part 00 first\n"},
        // A label with part text on its line is no label: its characters join the parts'
        // text (its space is skipped as a channel's), which the set check then refuses.
        RefusedCase{"part_text_after_a_label_on_its_line",
                    [](const StandardInputJoin& set) { return set.pasted("Part: ", "\n"); },
                    "tparts: part 00 of standard input: truncated: holds 40000 characters where "
                    "the other parts before the last hold 40005\ntparts: part 03 of standard "
                    "input: the packed text is damaged: an end mark stands where the second "
                    "character of a group belongs\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The same text is refused first and accepted second, so `-f` alone makes the difference. Both
// listings also show that no temporary file stays.
TEST_F(StandardInputJoin, AnExistingFileIsReplacedOnlyWithForce) {
    write_file("data_.bin", "older");
    const std::string text = pasted("", "\n");
    const TpartsRun refused = run_tparts({"join", "-"}, text);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "tparts: data_.bin: exists already (use --force to replace it)\n");
    EXPECT_EQ(read_file("data_.bin"), "older");
    EXPECT_EQ(list_files(), with(kSetFiles, "data_.bin"));

    const TpartsRun forced = run_tparts({"join", "-f", "-"}, text);
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(read_file("data_.bin"), kData);
    EXPECT_EQ(list_files(), with(kSetFiles, "data_.bin"));
}

// The listing comes after both runs: rebuilt.bin is the one new file, so neither `--output` nor
// `--stdout` also wrote data_.bin.
TEST_F(StandardInputJoin, OutputAndStandardOutputTakeTheText) {
    const std::string text = quoted_mail();
    const TpartsRun to_file = run_tparts({"join", "--output", "rebuilt.bin", "-"}, text);
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read_file("rebuilt.bin"), kData);
    const TpartsRun to_stdout = run_tparts({"join", "--stdout", "-"}, text);
    EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, kData);
    EXPECT_EQ(list_files(), with(kSetFiles, "rebuilt.bin"));
}

// Exit code 2 marks a wrong command line, where a set that is refused gives 1.
TEST_F(StandardInputJoin, StandardInputNamedTwiceIsAUsageError) {
    const std::string text = pasted("", "\n");
    for (const std::string command : {"join", "verify", "info"}) {
        const TpartsRun run = run_tparts({command, "-", "-"}, text);
        EXPECT_EQ(run.exit_code, 2) << command;
        EXPECT_EQ(run.err, "tparts: standard input is named more than once; it holds one set\n")
            << command;
        EXPECT_EQ(run.out, "") << command;
    }
    EXPECT_EQ(list_files(), kSetFiles);
}

#ifndef _WIN32
// The environment variable wins if it is set and not empty; otherwise the path compiled in under
// the same name is used. Callers put the result into shell commands without quotes of its own, so
// it must hold no spaces or shell characters.
std::string tparts_path() {
    const char* given = std::getenv("TPARTS_EXE");
    return given != nullptr && *given != '\0' ? given : TPARTS_EXE;
}

// A terminal on standard input would only wait: `script` gives tparts one.
TEST_F(StandardInputJoin, ATerminalOnStandardInputIsAUsageError) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    // The trailing `echo` makes the inner command succeed whatever tparts returns, so the status
    // of `script` tells whether it ran, and that of tparts is read from the text "status 2".
    const std::string command = "script -qec '" + tparts_path() +
                                " join -; echo status $?' /dev/null </dev/null >terminal.out";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string shown = read_file("terminal.out");
    std::filesystem::remove("terminal.out");
    // Searched for and not compared as a whole, because a terminal mixes both output streams and
    // changes line ends.
    EXPECT_NE(shown.find("tparts: reading parts from standard input, which is a terminal; pipe "
                         "the text in or name the part files"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("status 2"), std::string::npos) << shown;
    EXPECT_EQ(list_files(), kSetFiles);
}

// The file standard input reads is never replaced, even with --force.
TEST_F(StandardInputJoin, TheFileOnStandardInputIsNeverTheOutput) {
    const std::string text = pasted("", "\n");
    write_file("pasted.txt", text);
    // `-f` rules out the ordinary refusal of an existing file, so the error must come from the
    // output being the input. `echo` saves the exit code in a file and lets the shell itself
    // return 0.
    const std::string command =
        tparts_path() + " join -f --output pasted.txt - <pasted.txt 2>err.txt; echo $? >status.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file("status.txt"), "1\n");
    EXPECT_EQ(read_file("err.txt"),
              "tparts: pasted.txt: is the same file as standard input, "
              "which the join reads; it is not replaced\n");
    // The helper files have to go before the listing, which expects just the parts and pasted.txt.
    std::filesystem::remove("status.txt");
    std::filesystem::remove("err.txt");
    EXPECT_EQ(read_file("pasted.txt"), text);
    EXPECT_EQ(list_files(), with(kSetFiles, "pasted.txt"));
}
#endif

}  // namespace
}  // namespace textparts::test
