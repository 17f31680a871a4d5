#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/program_fixture.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

struct InputPath {
    const char* name;
    const char* path;     // line 5 as the front end writes it
    const char* on_disk;  // where the file lies, with '/'
    const char* output_directory;
    const char* set_name;
    const char* rebuilt;
    bool windows = true;  // false: ':' is a drive on Windows, not part of a file name
};

void PrintTo(const InputPath& row, std::ostream* out) {
    *out << row.name;
}

class InputPaths : public ProgramTest, public ::testing::WithParamInterface<InputPath> {};

// The set name is what follows the path's last '\', '/' or ':', so the parts land in the
// output directory and the set joins, whichever separators the path holds.
TEST_P(InputPaths, NameTheSetAfterTheLastSeparator) {
    const InputPath& row = GetParam();
#ifdef _WIN32
    if (!row.windows) GTEST_SKIP() << "a ':' starts a drive or a stream on Windows";
#endif
    fs::create_directories(fs::path(row.on_disk).parent_path().empty()
                               ? fs::path(".")
                               : fs::path(row.on_disk).parent_path());
    write_file(row.on_disk, "abc");
    const std::string directory = row.output_directory;
    if (!directory.empty()) fs::create_directory(directory);
    ASSERT_EQ(split(split_settings(directory, row.path)), 0);
    EXPECT_EQ(flag(), status_line(0));
    const std::string part = (directory.empty() ? "" : directory + "/") + row.set_name + "00.txt";
    Files expected{"_123flag_", "_temp_", "file.ini", row.on_disk, part};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_files(), expected);
    EXPECT_EQ(read_file(part), one_part_set(row.set_name));

    fs::create_directory("rebuilt");
    const std::string first_part =
        (directory.empty() ? "" : directory + "\\") + row.set_name + "00.txt";
    ASSERT_EQ(join(join_settings("rebuilt", first_part)), 0);
    EXPECT_EQ(flag(), status_line(0));
    EXPECT_EQ(list_files("rebuilt"), Files{row.rebuilt});
    EXPECT_EQ(read_file(fs::path("rebuilt") / row.rebuilt), "abc");
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputPaths,
    ::testing::Values(
        InputPath{"backslashes", "in\\data.bin", "in/data.bin", "out", "data_bin", "data_.bin"},
        InputPath{"slash", "in/data.bin", "in/data.bin", "out", "data_bin", "data_.bin"},
        InputPath{"mixed", "in\\sub/data.bin", "in/sub/data.bin", "out", "data_bin", "data_.bin"},
        InputPath{"slash_then_backslash", "in/sub\\data.bin", "in/sub/data.bin", "out", "data_bin",
                  "data_.bin"},
        InputPath{"dot_dot", "in/../in/sub/data.bin", "in/sub/data.bin", "out", "data_bin",
                  "data_.bin"},
        InputPath{"slash_into_the_working_directory", "in/data.bin", "in/data.bin", "", "data_bin",
                  "data_.bin"},
        InputPath{"colon", "a:b.bin", "a:b.bin", "out", "b_bin", "b_.bin", false},
        InputPath{"drive_relative", "C:rel.txt", "C:rel.txt", "out", "rel_txt", "rel_.txt", false}),
    [](const ::testing::TestParamInfo<InputPath>& row) { return std::string(row.param.name); });

class PathLines : public ProgramTest {};

// A path line of 79 characters is whole, whatever ends it; one of 80 is cut and must not be
// taken for the file its first 79 characters name (the bad-input table shows that case).
TEST_F(PathLines, OfSeventyNineCharactersStayPaths) {
    const std::string input(79, 'i');
    write_file(input, "abc");
    const std::string directory(33, 'o');
    fs::create_directory(directory);
    const std::string part = std::string(39, 'i') + "00.txt";
    const std::string first_part = directory + "\\" + part;
    ASSERT_EQ(first_part.size(), 79u);
    for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string()}) {
        const std::string line_end = end.empty() ? "\n" : end;
        const std::string head = "0" + line_end + "99" + line_end + "ABCD" + line_end;
        EXPECT_EQ(split(head + directory + line_end + input + end), 0);
        EXPECT_EQ(flag(), status_line(0));
        EXPECT_EQ(read_file(directory + "/" + part), one_part_set(std::string(39, 'i')));
        fs::remove(directory + "/" + part);

        ASSERT_EQ(split(split_settings(directory, input)), 0);
        EXPECT_EQ(join(head + line_end + first_part + end), 0);
        EXPECT_EQ(flag(), status_line(0));
        EXPECT_EQ(read_file(std::string(39, 'i') + "_"), "abc");
        fs::remove(std::string(39, 'i') + "_");
    }
}

}  // namespace
}  // namespace textparts::test
