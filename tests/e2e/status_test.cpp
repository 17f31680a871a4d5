/*
 * Checks the exit code and the status left in the flag file for good and bad runs of the program.
 * One status number can come from different stages, so the tests also look at which files exist
 * and what they hold. Several put the text older~ into _temp_ first: if it survives, the run
 * stopped before the work file was created anew, and if other text or nothing is there, a later
 * step failed.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e/program_fixture.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

class StatusTable : public ProgramTest {};

TEST_F(StatusTable, AMissingFlagFileIsStatusThree) {
    EXPECT_EQ(run_textparts(), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(list_files(), Files{"_123flag_"});
}

TEST_F(StatusTable, AFlagWithoutAModeDigitIsStatusThreeAndTouchesNothing) {
    // The mode digit has to be the very first byte, so an empty file, a leading space and a UTF-8
    // byte order mark are refused. 0xB8 is '8' (0x38) with the high bit set. The literal is broken
    // before the 8 because the hex escape would otherwise take it in as another digit.
    for (const std::string& mode : {std::string(), std::string(" 8"),
                                    std::string("\xEF\xBB\xBF"
                                                "8"),
                                    std::string("0"), std::string("7"), std::string("\xB8")}) {
        write_file("_123flag_", mode);
        write_file("_temp_", "older~");
        EXPECT_EQ(run_textparts(), 1);
        EXPECT_EQ(flag(), status_line(3));
        EXPECT_EQ(read_file("_temp_"), "older~");
        EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_"}));  // no settings were needed
    }
}

TEST_F(StatusTable, ModeDigitsMayBeFollowedByAnything) {
    write_file("in.bin", "abc");
    fs::create_directory("out");
    for (const std::string& mode :
         {std::string("8"), std::string("8\r\n"), std::string("8 and more")}) {
        write_file("file.ini", split_settings("out", "in.bin"));
        write_file("_123flag_", mode);
        EXPECT_EQ(run_textparts(), 0);
        EXPECT_EQ(flag(), status_line(0));
        EXPECT_EQ(read_file("_temp_"), "HF9S~");
    }
    write_file("file.ini", join_settings("", "out\\in_bin00.txt"));
    write_file("_123flag_", "9whatever\n");
    EXPECT_EQ(run_textparts(), 0);
    EXPECT_EQ(flag(), status_line(0));
    EXPECT_EQ(read_file("in_.bin"), "abc");
}

TEST_F(StatusTable, MissingSettingsAreStatusOneForBothJobs) {
    for (const char mode : {'8', '9'}) {
        write_file("_123flag_", std::string(1, mode));
        EXPECT_EQ(run_textparts(), 1);
        EXPECT_EQ(flag(), status_line(1));
        EXPECT_EQ(list_files(), Files{"_123flag_"});
    }
}

TEST_F(StatusTable, ABadSetCodeIsStatusOneAndNoStageRuns) {
    write_file("in.bin", "abc");
    write_file("_temp_", "older~");
    // One code is too short, one holds a space, and one holds 0xD9, a byte that the body of a part
    // may contain but a set code may not.
    for (const char* code : {"ABC", "AB D",
                             "AB\xD9"
                             "D"}) {
        EXPECT_EQ(split(split_settings("", "in.bin", 0, 99, code)), 1);
        EXPECT_EQ(flag(), status_line(1));
        EXPECT_EQ(read_file("_temp_"), "older~");
        EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini", "in.bin"}));
    }
}

TEST_F(StatusTable, SplitFailuresOfTheEncoder) {
    write_file("_temp_", "older~");
    // The input is opened before the work file is created, so _temp_ keeps its old text.
    EXPECT_EQ(split(split_settings("", "missing.bin")), 1);
    EXPECT_EQ(flag(), status_line(2));
    EXPECT_EQ(read_file("_temp_"), "older~");
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini"}));
    // A set code line of six characters leaves the paths empty.
    EXPECT_EQ(split("0\n99\nABCDEF\nout\nin.bin\n"), 1);
    EXPECT_EQ(flag(), status_line(2));
    // The work file can't be created.
    fs::remove("_temp_");
    fs::create_directory("_temp_");
    write_file("in.bin", "abc");
    EXPECT_EQ(split(split_settings("", "in.bin")), 1);
    EXPECT_EQ(flag(), status_line(3));
}

TEST_F(StatusTable, SplitFailuresOfTheSplitter) {
    write_file("in.bin", "abc");
    // The output directory is not created on demand and is missed only once the splitter runs. The
    // finished _temp_ tells this status 3 from that of a work file that can't be created.
    EXPECT_EQ(split(split_settings("no such dir", "in.bin")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(read_file("_temp_"), "HF9S~");  // the encoder finished, the work file stays
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini", "in.bin"}));
}

TEST_F(StatusTable, JoinFailuresOfTheJoiner) {
    write_file("_temp_", "older~");
    EXPECT_EQ(join(join_settings("", "s00.txt")), 1);
    EXPECT_EQ(flag(), status_line(2));
    EXPECT_EQ(read_file("_temp_"), "older~");

    // The character after the set code is 0x20 plus the name length. '!' means 1, so the name is s
    // and the body follows; '%' means 5, so the last row's name is ..\x0 and its body is just the
    // end mark.
    const std::pair<std::string, int> parts[] = {
        {"ZQWX", 4},              // no magic
        {"ZQWKAB D!s0~", 1},      // set code
        {"ZQWKABCD!s0 ~", 3},     // a space in the body
        {"ZQWKABCD!s00", 4},      // no end mark, no part 01
        {"ZQWKABCD%..\\x0~", 4},  // a name that leaves the directory
    };
    for (const auto& [part, status] : parts) {
        write_file("s00.txt", part);
        EXPECT_EQ(join(join_settings("", "s00.txt")), 1) << part;
        EXPECT_EQ(flag(), status_line(status)) << part;
        // This holds even where valid body characters came before the fault, like the 0 before the
        // space.
        EXPECT_EQ(read_file("_temp_"), "") << part;
        EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini", "s00.txt"}));
    }
}

TEST_F(StatusTable, JoinFailuresOfTheDecoder) {
    write_file("s00.txt", "ZQWKABCD!s0~");  // the text "0~": an end mark in a group
    EXPECT_EQ(join(join_settings("", "s00.txt")), 1);
    EXPECT_EQ(flag(), status_line(4));
    EXPECT_EQ(read_file("_temp_"), "0~");
    // The output is created before the text is decoded, so a failure in the first group leaves an
    // empty file.
    EXPECT_EQ(read_file("s_"), "");
    EXPECT_EQ(join(join_settings("no such dir", "s00.txt")), 1);
    EXPECT_EQ(flag(), status_line(3));
    // A set named _temp would decode onto the work file it reads.
    write_file("_temp00.txt", "ZQWKABCD%_tempHF9S~");
    // Set s gave the output s_, so set _temp gives _temp_. The refusal has to come before the
    // output is opened for writing, which would empty the work file.
    EXPECT_EQ(join(join_settings("", "_temp00.txt")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(read_file("_temp_"), "HF9S~");
}

TEST_F(StatusTable, AFlagFileThatCantBeWrittenKeepsTheModeDigit) {
    write_file("in.bin", "abc");
    // These files are written one by one because the permission has to change between writing the
    // mode digit and starting the program.
    write_file("file.ini", split_settings("", "in.bin"));
    write_file("_123flag_", "8");
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions("_123flag_", read_only);
#ifdef _WIN32
    // Wine run by root writes read-only files all the same; then there is nothing to test.
    if (std::FILE* probe = std::fopen("_123flag_", "ab")) {
        (void)std::fclose(probe);
        GTEST_SKIP() << "this system lets the test's user write a read-only file";
    }
    EXPECT_EQ(run_textparts(), 1);
#else
    // Root may write any file, so the program then runs as an ordinary user.
    fs::permissions(".", fs::perms::all);
    // The directory was opened to everyone so that this user can create _temp_ and the part in it.
    EXPECT_EQ(run_textparts({}, true), 1);
#endif
    EXPECT_EQ(flag(), "8");
    EXPECT_EQ(read_file("in_bin00.txt"), "ZQWKABCD&in_binHF9S~");  // the job itself succeeded
}

// The front end may write file.ini with either line end, and directories with backslashes.
TEST_F(ProgramTest, SettingsWithCrLfOrLfAndBackslashDirectories) {
    write_file("in.bin", std::string(1000, 'x') + "tail");
    for (const std::string line_end : {"\n", "\r\n"}) {
        // Without this, the second pass could succeed on files left by the first.
        fs::remove_all("out");
        fs::remove_all("back");
        fs::create_directories("out/sub");
        fs::create_directories("back/again");
        const std::string split_lines = "0" + line_end + "99" + line_end + "ABCD" + line_end +
                                        "out\\sub" + line_end + "in.bin" + line_end;
        ASSERT_EQ(split(split_lines), 0);
        EXPECT_EQ(flag(), status_line(0));
        EXPECT_EQ(list_files("out"), Files{"sub/in_bin00.txt"});
        // A join needs no size, count or set code, but their empty lines stay so that the
        // directory and the first part remain lines four and five.
        const std::string join_lines = line_end + line_end + line_end + "back\\again" + line_end +
                                       "out\\sub\\in_bin00.txt" + line_end;
        ASSERT_EQ(join(join_lines), 0);
        EXPECT_EQ(flag(), status_line(0));
        EXPECT_EQ(read_file("back/again/in_.bin"), read_file("in.bin"));
    }
}

}  // namespace
}  // namespace textparts::test
