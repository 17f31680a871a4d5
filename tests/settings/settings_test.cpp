/*
 * Checks how settings text turns into fields, first from strings through IniReader and then from
 * file.ini on disk. One table of texts drives the split reader; separate tests cover the level
 * table, the base name cut from a path and the join reader, which takes its two paths from lines
 * four and five. The disk tests create a ScratchDir before they write or load, because file.ini is
 * found through the working directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.hpp"
#include "settings/size_level.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

// One text and what reading it must leave. When the status isn't ok, part_size, part_limit and
// set_code aren't compared, but both paths are. The char pointers own nothing, so what they point
// at must outlive the cases.
struct SplitCase {
    const char* name;
    std::string text;
    Status status;
    std::int32_t part_size;
    std::int32_t part_limit;
    const char* set_code;
    const char* output_directory;
    const char* input_path;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitSettingsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSettingsTest, ReadsTheFieldsAsAStreamWould) {
    const SplitCase& c = GetParam();
    IniReader reader(c.text);
    SplitSettings settings;
    // A wrong status ends the test here, since the field checks below would then only add noise.
    ASSERT_EQ(read_split_settings(reader, settings), c.status);
    // The paths are compared on failure too: a bad set code such as ABC gives status 1 with both
    // paths still read, while a bad limit such as x leaves both empty.
    EXPECT_STREQ(settings.output_directory(), c.output_directory);
    EXPECT_STREQ(settings.input_path(), c.input_path);
    if (c.status != status::ok) return;
    EXPECT_EQ(settings.part_size(), c.part_size);
    EXPECT_EQ(settings.part_limit(), c.part_limit);
    EXPECT_STREQ(settings.set_code(), c.set_code);
}

// The longest line that fits has 79 characters. Some cases hold c_str() pointers into this string,
// so it must stay alive and unchanged while they run.
const std::string k79(79, 'd');

// Numbers may share a line or follow blank ones. After the limit five spaces pass and six fail.
// 2147483648 is one past the largest int32 and fails, while -2147483648 fits. ABCDE gives ABCD and
// the paths are still read, but ABCDEF gives ABCD and two empty paths. In the same way an
// 80-character directory keeps its first 79 characters and leaves the input path empty. In a set
// code the bytes A1, B0, C5 and D8 pass, while D9 and DF are refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitSettingsTest,
    ::testing::Values(
        SplitCase{"plain", "2\n7\nABCD\nout\nin.bin\n", 0, 100000, 7, "ABCD", "out", "in.bin"},
        SplitCase{"last_line_without_end", "2\n7\nABCD\nout\nin.bin", 0, 100000, 7, "ABCD", "out",
                  "in.bin"},
        SplitCase{"two_numbers_on_one_line", "3 10\nABCD\nout\nin\n", 0, 500000, 10, "ABCD", "out",
                  "in"},
        SplitCase{"blank_lines_first", "\n\n  \n1\n\t-4\nABCD\nout\nin\n", 0, 50000, -4, "ABCD",
                  "out", "in"},
        SplitCase{"spaces_after_limit", "0\n5     \nABCD\nout\nin\n", 0, 30000, 5, "ABCD", "out",
                  "in"},
        SplitCase{"six_after_limit", "0\n5      \nABCD\nout\nin\n", 1, 0, 0, "", "", ""},
        SplitCase{"limit_not_a_number", "0\nx\nABCD\nout\nin\n", 1, 0, 0, "", "", ""},
        SplitCase{"limit_too_large", "0\n2147483648\nABCD\nout\nin\n", 1, 0, 0, "", "", ""},
        SplitCase{"limit_most_negative", "0\n-2147483648\nABCD\nout\nin\n", 0, 30000, INT32_MIN,
                  "ABCD", "out", "in"},
        SplitCase{"sign_alone", "0\n-\nABCD\nout\nin\n", 1, 0, 0, "", "", ""},
        SplitCase{"ends_before_set_code", "0\n5\n", 1, 0, 0, "", "", ""},
        SplitCase{"set_code_short", "0\n5\nABC\nout\nin\n", 1, 0, 0, "", "out", "in"},
        SplitCase{"set_code_with_space", "0\n5\nAB D\nout\nin\n", 1, 0, 0, "", "out", "in"},
        SplitCase{"set_code_five", "0\n5\nABCDE\nout\nin\n", 0, 30000, 5, "ABCD", "out", "in"},
        SplitCase{"set_code_six", "0\n5\nABCDEF\nout\nin\n", 0, 30000, 5, "ABCD", "", ""},
        SplitCase{"set_code_edges", "0\n5\n!~!~\nout\nin\n", 0, 30000, 5, "!~!~", "out", "in"},
        SplitCase{"set_code_high", "0\n5\n\xA1\xB0\xC5\xD8\nout\nin\n", 0, 30000, 5,
                  "\xA1\xB0\xC5\xD8", "out", "in"},
        SplitCase{"set_code_D9",
                  "0\n5\nAB\xD9"
                  "D\nout\nin\n",
                  1, 0, 0, "", "out", "in"},
        SplitCase{"set_code_DF",
                  "0\n5\n\xDF"
                  "BCD\nout\nin\n",
                  1, 0, 0, "", "out", "in"},
        SplitCase{"directory_79", "0\n5\nABCD\n" + k79 + "\nin\n", 0, 30000, 5, "ABCD", k79.c_str(),
                  "in"},
        SplitCase{"directory_80", "0\n5\nABCD\n" + k79 + "x\nin\n", 0, 30000, 5, "ABCD",
                  k79.c_str(), ""},
        // A path that did not fit is not used cut short: it may name another file.
        SplitCase{"input_80", "0\n5\nABCD\nout\n" + k79 + "x\n", 0, 30000, 5, "ABCD", "out", ""},
        SplitCase{"input_79_at_the_end", "0\n5\nABCD\nout\n" + k79, 0, 30000, 5, "ABCD", "out",
                  k79.c_str()},
        SplitCase{"four_lines", "0\n5\nABCD\nout\n", 0, 30000, 5, "ABCD", "out", ""}),
    [](const ::testing::TestParamInfo<SplitCase>& c) { return std::string(c.param.name); });

TEST(SizeLevel, SelectsThePartSize) {
    // Level 7 is the last with a size of its own. Numbers outside 0 to 7, negative ones included,
    // aren't refused but give 500000000.
    const std::pair<std::int32_t, std::int32_t> table[] = {
        {0, 30000},     {1, 50000},       {2, 100000},     {3, 500000},
        {4, 1000000},   {5, 1400000},     {6, 3000000},    {7, 5000000},
        {8, 500000000}, {100, 500000000}, {-1, 500000000}, {INT32_MIN, 500000000}};
    for (const auto& [level, size] : table) EXPECT_EQ(part_size_for_level(level), size) << level;
}

// Windows reads '/' as a separator too and ':' as the end of a drive; a base name holding
// either would put the parts elsewhere and name a set that can never be joined.
TEST(BaseName, IsTheTextAfterTheLastSeparator) {
    EXPECT_EQ(base_name_of("D:\\data\\report.txt"), "report.txt");
    EXPECT_EQ(base_name_of("report.txt"), "report.txt");
    EXPECT_EQ(base_name_of("\\report.txt"), "report.txt");
    // Nothing follows the last separator, so the name is empty and not that of the directory.
    EXPECT_EQ(base_name_of("D:\\data\\"), "");
    EXPECT_EQ(base_name_of("D:/data/report.txt"), "report.txt");
    EXPECT_EQ(base_name_of("in/data.bin"), "data.bin");
    // With both kinds of slash in one path the later one decides, whichever kind it is.
    EXPECT_EQ(base_name_of("in\\sub/data.bin"), "data.bin");
    EXPECT_EQ(base_name_of("in/sub\\data.bin"), "data.bin");
    EXPECT_EQ(base_name_of("a:b.bin"), "b.bin");
    EXPECT_EQ(base_name_of("C:rel.txt"), "rel.txt");
    EXPECT_EQ(base_name_of("dir/"), "");
    // The reader must make the same cut on the input path it takes from line five.
    IniReader reader("0\n5\nABCD\nout\nD:\\data\\report.txt\n");
    SplitSettings settings;
    ASSERT_EQ(read_split_settings(reader, settings), status::ok);
    EXPECT_STREQ(settings.base_name(), "report.txt");
}

TEST(JoinSettings, TakesLinesFourAndFive) {
    const std::string any79(79, '#');
    // The three lines before the paths may be empty, short or a full 79 characters; their content
    // must not matter, as the same file can hold split settings there.
    for (const std::string& head :
         {std::string("\n\n\n"), std::string("x\ny\nz\n"), any79 + "\n\n" + any79 + "\n"}) {
        const std::string text = head + "rebuilt\nout\\set00.txt\n";
        IniReader reader(text);
        JoinSettings settings;
        ASSERT_EQ(read_join_settings(reader, settings), status::ok);
        EXPECT_STREQ(settings.output_directory(), "rebuilt");
        EXPECT_STREQ(settings.first_part_path(), "out\\set00.txt");
    }
}

// All four texts return ok with an empty first part path, so ok alone doesn't mean there is a path
// to open. An 80-character line has this effect even as line one, whose content is otherwise
// ignored.
TEST(JoinSettings, AnOverlongOrMissingLineEmptiesThePath) {
    const std::string k80(80, 'x');
    // A first part path that did not fit is not used cut short either.
    for (const std::string& text : {k80 + "\n\n\nout\nfirst\n", "\n\n\n" + k80 + "\nfirst\n",
                                    std::string("\n\n\nout\n"), "\n\n\nout\n" + k80 + "\n"}) {
        IniReader reader(text);
        JoinSettings settings;
        ASSERT_EQ(read_join_settings(reader, settings), status::ok);
        EXPECT_STREQ(settings.first_part_path(), "");
    }
    // substr(1) drops one of the 80 characters, and the 79 left must fit whether a line end or the
    // end of the text follows.
    for (const std::string& end : {std::string("\n"), std::string("")}) {
        const std::string text = "\n\n\nout\n" + k80.substr(1) + end;
        IniReader reader(text);
        JoinSettings settings;
        ASSERT_EQ(read_join_settings(reader, settings), status::ok);
        EXPECT_EQ(std::string(settings.first_part_path()), std::string(79, 'x'));
    }
}

// The loaders read file.ini in text mode, so CR LF and LF line ends give the same fields.
TEST(SettingsFile, CrLfAndLfReadTheSame) {
    test::ScratchDir dir;
    // The literal is split after \xA1 because B is a hex digit and would otherwise become part of
    // the escape.
    const std::string lf =
        "3\n10\n\xA1"
        "B!~\nout\\parts\nD:\\data\\my file.txt\n";
    std::string crlf;
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {lf, crlf}) {
        // write_file writes in binary, so the line ends reach the disk exactly as built; the
        // second round replaces the first file.
        test::write_file("file.ini", text);
        SplitSettings split;
        ASSERT_EQ(load_split_settings(split), status::ok);
        EXPECT_EQ(split.part_size(), 500000);
        EXPECT_EQ(split.part_limit(), 10);
        EXPECT_STREQ(split.set_code(),
                     "\xA1"
                     "B!~");
        EXPECT_STREQ(split.output_directory(), "out\\parts");
        EXPECT_STREQ(split.input_path(), "D:\\data\\my file.txt");
        EXPECT_STREQ(split.base_name(), "my file.txt");
        // One file serves both loaders: the split's output directory and input path are the join's
        // output directory and first part path.
        JoinSettings join;
        ASSERT_EQ(load_join_settings(join), status::ok);
        EXPECT_STREQ(join.output_directory(), "out\\parts");
        EXPECT_STREQ(join.first_part_path(), "D:\\data\\my file.txt");
    }
}

TEST(SettingsFile, LineLimitsCountCharactersWithoutTheCr) {
    test::ScratchDir dir;
    // Each path line has 80 characters before its LF, CR included. If the CR counted, line four
    // would be overlong and the input path would come out empty.
    test::write_file("file.ini", "0\r\n5\r\nABCD\r\n" + k79 + "\r\n" + k79 + "\r\n");
    SplitSettings settings;
    ASSERT_EQ(load_split_settings(settings), status::ok);
    EXPECT_EQ(std::string(settings.output_directory()), k79);
    EXPECT_EQ(std::string(settings.input_path()), k79);
}

TEST(SettingsFile, MissingFileIsStatusOne) {
    // The fresh directory holds no file.ini, and moving there keeps one in the starting directory
    // from being found.
    test::ScratchDir dir;
    SplitSettings split;
    JoinSettings join;
    EXPECT_EQ(load_split_settings(split), status::bad_settings);
    EXPECT_EQ(load_join_settings(join), status::bad_settings);
}

}  // namespace
}  // namespace textparts
