#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_fixture.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

// No stage writes into a file it is reading: a part path that leads to the work file is
// refused before anything is truncated, on either side of a job.
struct WorkFileLink {
    const char* name;
    bool symbolic;
};

void PrintTo(const WorkFileLink& row, std::ostream* out) {
    *out << row.name;
}

class LinksToTheWorkFile : public ProgramTest, public ::testing::WithParamInterface<WorkFileLink> {
  protected:
    void SetUp() override {
#ifdef _WIN32
        if (GetParam().symbolic) GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
    }
    void link_work_file(const fs::path& name) {
        if (GetParam().symbolic) {
            fs::create_symlink("../_temp_", name);
        } else {
            fs::create_hard_link("_temp_", name);
        }
    }
};

// The first part is long enough that a full buffer of text reached the work file before the
// link is due: read, it would feed the work file back into itself.
TEST_P(LinksToTheWorkFile, AsALaterPartOfAJoin) {
    fs::create_directory("set");
    write_file("_temp_", "older~");
    std::string body;
    for (int i = 0; i < 62500; ++i) body += "HF9S";
    write_file("set/s00.txt", "ZQWKABCD!s" + body);
    link_work_file("set/s01.txt");
    write_file("set/s02.txt", "~");
    EXPECT_EQ(join(join_settings("", "set\\s00.txt")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini", "set/s00.txt", "set/s01.txt",
                                   "set/s02.txt"}));
    EXPECT_EQ(read_file("_temp_"), body.substr(0, 200000));
}

TEST_P(LinksToTheWorkFile, AsAPartOfASplit) {
    write_file("in.bin", scattered_bytes(50000));
    fs::create_directory("out");
    ASSERT_EQ(split(split_settings("out", "in.bin")), 0);
    const std::string text = read_file("_temp_");
    const std::string first_part = read_file("out/in_bin00.txt");
    ASSERT_TRUE(exists("out/in_bin02.txt"));
    fs::remove_all("out");
    fs::create_directory("out");
    for (const char* number : {"00", "01"}) {
        write_file("_temp_", "older~");
        const std::string part = std::string("out/in_bin") + number + ".txt";
        link_work_file(part);
        EXPECT_EQ(split(split_settings("out", "in.bin")), 1) << part;
        EXPECT_EQ(flag(), status_line(3)) << part;
        // The packed text is whole: nothing was truncated.
        EXPECT_EQ(read_file("_temp_"), text) << part;
        Files expected{"_123flag_", "_temp_", "file.ini", "in.bin", part};
        if (number == std::string("01")) expected.push_back("out/in_bin00.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_files(), expected) << part;
        if (number == std::string("01")) {
            EXPECT_EQ(read_file("out/in_bin00.txt"), first_part);
        }
        fs::remove_all("out");
        fs::create_directory("out");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinksToTheWorkFile,
                         ::testing::Values(WorkFileLink{"hard", false},
                                           WorkFileLink{"symbolic", true}),
                         [](const ::testing::TestParamInfo<WorkFileLink>& row) {
                             return std::string(row.param.name);
                         });

// No part of a split replaces the file being split, whatever name leads to it: the input
// named as its own part 00 (a 45-character name keeps its first 35 characters and "_txt"
// when the set name is shortened), or a link to it where a part is due.
struct InputAsPart {
    const char* name;
    const char* input;
    const char* output_directory;  // as the settings give it
    const char* link;              // a link to the input at a part's path, or nullptr
    const char* link_target;       // what the link holds
    bool symbolic;
    int parts_before;  // complete parts made before the refusal
};

void PrintTo(const InputAsPart& row, std::ostream* out) {
    *out << row.name;
}

class InputAsAPart : public ProgramTest, public ::testing::WithParamInterface<InputAsPart> {
  protected:
    void SetUp() override {
#ifdef _WIN32
        if (GetParam().symbolic) GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
    }
};

TEST_P(InputAsAPart, IsRefusedBeforeItIsTruncated) {
    const InputAsPart& row = GetParam();
    const std::string bytes = scattered_bytes(50000);
    write_file(row.input, bytes);
    // The same split into a directory of its own gives the text and the parts to expect.
    fs::create_directory("whole");
    ASSERT_EQ(split(split_settings("whole", row.input)), 0);
    const std::string text = read_file("_temp_");
    const Files whole_set = list_files("whole");
    ASSERT_EQ(whole_set.size(), 3u);
    std::vector<std::string> whole_parts;
    for (const std::string& part : whole_set) whole_parts.push_back(read_file("whole/" + part));
    fs::remove_all("whole");

    const std::string directory = row.output_directory;
    if (!directory.empty()) fs::create_directory(directory);
    if (row.link != nullptr) {
        if (row.symbolic) {
            fs::create_symlink(row.link_target, row.link);
        } else {
            fs::create_hard_link(row.link_target, row.link);
        }
    }
    write_file("_temp_", "older~");
    EXPECT_EQ(split(split_settings(directory, row.input)), 1);
    EXPECT_EQ(flag(), status_line(3));
    // Compared whole, and not shown: the bytes are many.
    EXPECT_TRUE(read_file(row.input) == bytes) << row.input << " changed";
    if (row.link != nullptr) {
        EXPECT_TRUE(read_file(row.link) == bytes) << row.link << " changed";
        EXPECT_EQ(fs::is_symlink(row.link), row.symbolic);
    }
    // The encoder finished; the splitter stopped before it created the part.
    EXPECT_TRUE(read_file("_temp_") == text) << "the work file is not the input's text";
    Files expected{"_123flag_", "_temp_", "file.ini", row.input};
    if (row.link != nullptr) expected.push_back(row.link);
    const std::string prefix = directory.empty() ? "" : directory + "/";
    for (int i = 0; i < row.parts_before; ++i) {
        const std::string part = prefix + whole_set[static_cast<std::size_t>(i)];
        expected.push_back(part);
        EXPECT_TRUE(read_file(part) == whole_parts[static_cast<std::size_t>(i)]) << part;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputAsAPart,
    ::testing::Values(InputAsPart{"named_as_its_own_first_part",
                                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_txt00.txt", "", nullptr,
                                  nullptr, false, 0},
                      InputAsPart{"hard_link_as_part_00", "in.bin", "out", "out/in_bin00.txt",
                                  "in.bin", false, 0},
                      InputAsPart{"symbolic_link_as_part_01", "in.bin", "out", "out/in_bin01.txt",
                                  "../in.bin", true, 1}),
    [](const ::testing::TestParamInfo<InputAsPart>& row) { return std::string(row.param.name); });

// The rebuilt file never replaces a part the join read, whether the header's name leads to
// it ("a_01.txt" is rebuilt as "a_.01.txt") or a link in the output directory does. A file
// of the set's naming that the join did not read is replaced as any other.
struct OutputAsPart {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    const char* first_part;                                  // as the settings give it
    const char* output_directory;
    const char* rebuilt;      // the rebuilt file's path
    const char* link_target;  // the rebuilt file's path is made a link to it, or nullptr
    bool symbolic;
    bool refused;
};

void PrintTo(const OutputAsPart& row, std::ostream* out) {
    *out << row.name;
}

class OutputAsAPart : public ProgramTest, public ::testing::WithParamInterface<OutputAsPart> {
  protected:
    void SetUp() override {
#ifdef _WIN32
        if (GetParam().symbolic) GTEST_SKIP() << "symbolic links need privileges on Windows";
#endif
    }
};

TEST_P(OutputAsAPart, IsRefusedBeforeItIsTruncated) {
    const OutputAsPart& row = GetParam();
    Files expected{"_123flag_", "_temp_", "file.ini"};
    for (const auto& [path, bytes] : row.files) {
        write_file(path, bytes);
        expected.push_back(path);
    }
    const std::string directory = row.output_directory;
    if (!directory.empty()) fs::create_directory(directory);
    if (row.link_target != nullptr) {
        if (row.symbolic) {
            fs::create_symlink(row.link_target, row.rebuilt);
        } else {
            fs::create_hard_link(row.link_target, row.rebuilt);
        }
        expected.push_back(row.rebuilt);
    }
    EXPECT_EQ(join(join_settings(directory, row.first_part)), row.refused ? 1 : 0);
    EXPECT_EQ(flag(), status_line(row.refused ? 3 : 0));
    EXPECT_EQ(read_file("_temp_"), "HF9S~");
    for (const auto& [path, bytes] : row.files) {
        if (!row.refused && path == row.rebuilt) {
            EXPECT_EQ(read_file(path), "abc") << path;
        } else {
            EXPECT_EQ(read_file(path), bytes) << path;
        }
    }
    if (row.link_target != nullptr) {
        EXPECT_EQ(fs::is_symlink(row.rebuilt), row.symbolic);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(list_files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputAsAPart,
    ::testing::Values(OutputAsPart{"first_part_by_name",
                                   {{"a_.00.txt", "ZQWKABCD(a_00.txtHF9S~"}},
                                   "a_.00.txt",
                                   "",
                                   "a_.00.txt",
                                   nullptr,
                                   false,
                                   true},
                      OutputAsPart{"later_part_by_name",
                                   {{"a_.00.txt", "ZQWKABCD(a_01.txtHF"}, {"a_.01.txt", "9S~"}},
                                   "a_.00.txt",
                                   "",
                                   "a_.01.txt",
                                   nullptr,
                                   false,
                                   true},
                      OutputAsPart{"hard_link_to_the_first_part",
                                   {{"s00.txt", "ZQWKABCD!sHF9S~"}},
                                   "s00.txt",
                                   "rebuilt",
                                   "rebuilt/s_",
                                   "s00.txt",
                                   false,
                                   true},
                      OutputAsPart{"symbolic_link_to_a_later_part",
                                   {{"s00.txt", "ZQWKABCD!sHF"}, {"s01.txt", "9S~"}},
                                   "s00.txt",
                                   "rebuilt",
                                   "rebuilt/s_",
                                   "../s01.txt",
                                   true,
                                   true},
                      OutputAsPart{
                          "unread_part_after_the_end_mark",
                          {{"a_.00.txt", "ZQWKABCD(a_01.txtHF9S~"}, {"a_.01.txt", "stray"}},
                          "a_.00.txt",
                          "",
                          "a_.01.txt",
                          nullptr,
                          false,
                          false}),
    [](const ::testing::TestParamInfo<OutputAsPart>& row) { return std::string(row.param.name); });

// Windows takes these names for devices in any directory, so a rebuilt file of that name
// would vanish; elsewhere they are ordinary names.
struct HeaderName {
    const char* header;  // spaces written as '$', as in a header
    const char* rebuilt;
    bool device_on_windows;
};

class DeviceNames : public ProgramTest, public ::testing::WithParamInterface<HeaderName> {};

TEST_P(DeviceNames, AreRefusedWhereTheSystemHasThem) {
    const HeaderName& row = GetParam();
    write_file("s00.txt", one_part_set(row.header));
    fs::create_directory("rebuilt");
#ifdef _WIN32
    const bool refused = row.device_on_windows;
#else
    const bool refused = false;
#endif
    EXPECT_EQ(join(join_settings("rebuilt", "s00.txt")), refused ? 1 : 0);
    EXPECT_EQ(flag(), status_line(refused ? 4 : 0));
    EXPECT_EQ(read_file("_temp_"), "HF9S~");
    if (refused) {
        EXPECT_EQ(list_files("rebuilt"), Files{});
    } else {
        EXPECT_EQ(list_files("rebuilt"), Files{row.rebuilt});
        EXPECT_EQ(read_file(fs::path("rebuilt") / row.rebuilt), "abc");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceNames,
                         ::testing::Values(HeaderName{"NUL.a_b", "NUL.a_.b", true},
                                           HeaderName{"nul_txt", "nul_.txt", false},
                                           HeaderName{"con.x_y", "con.x_.y", true},
                                           HeaderName{"Prn$$.x_y", "Prn  .x_.y", true},
                                           HeaderName{"aUx.tar_gz", "aUx.tar_.gz", true},
                                           HeaderName{"COM1.a_b", "COM1.a_.b", true},
                                           HeaderName{"com9$.a_b", "com9 .a_.b", true},
                                           HeaderName{"LPT5.a_b", "LPT5.a_.b", true},
                                           HeaderName{"COM10.a_b", "COM10.a_.b", false},
                                           HeaderName{"NULL.a_b", "NULL.a_.b", false},
                                           HeaderName{"x.NUL_b", "x.NUL_.b", false}),
                         [](const ::testing::TestParamInfo<HeaderName>& row) {
                             std::string name;
                             for (const char c : std::string(row.param.header))
                                 name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace textparts::test
