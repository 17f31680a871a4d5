#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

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
