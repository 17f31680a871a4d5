/*
 * Runs split_parts and join_parts on real files and compares statuses, file names and exact bytes.
 * Splitting reads packed text from the work file _temp_ and writes numbered .txt parts; joining
 * starts from such a numbered path and writes _temp_ again, so the two stages share that one name
 * in the working directory. The first part opens with ZQWK, a four-character set code, a length
 * character and the name, and the end mark ~ closes the set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "parts/joiner.hpp"
#include "parts/splitter.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

using test::list_files;
using test::read_file;
using test::write_file;
using Files = std::vector<std::string>;
namespace fs = std::filesystem;

// Packed text of `length` characters in which no two neighbours are equal, and its end mark.
std::string unpaired_text(std::size_t length) {
    // Splitting packs equal neighbours, so only text without them keeps its length and lets the
    // tests predict part sizes. A length of 4 gives 0101~, five characters with the end mark.
    std::string text(length, '0');
    for (std::size_t i = 1; i < length; i += 2) text[i] = '1';
    return text + "~";
}

class SplitterStage : public ::testing::Test {
  protected:
    // Tests use relative paths and expect exact file lists, so they rely on a new scratch
    // directory for each test.
    test::ScratchDir dir_;
};

TEST_F(SplitterStage, AnEmptyTextGivesOnePart) {
    fs::create_directory("out");
    write_file("_temp_", "~");
    ASSERT_EQ(split_parts({30000, 99, "ABCD", "out", "x.bin"}), status::ok);
    EXPECT_EQ(list_files("out"), Files{"x_bin00.txt"});
    // The length character is 0x20 plus the name's length: x_bin has 5 characters, hence 0x25,
    // '%'.
    EXPECT_EQ(read_file("out/x_bin00.txt"), "ZQWKABCD%x_bin~");
}

TEST_F(SplitterStage, NamesKeepSpacesAndHeadersCarryDollars) {
    fs::create_directories("out/sub");
    write_file("_temp_", "0000~");
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xA1 escape.
    ASSERT_EQ(split_parts({30000, 99,
                           "\xA1"
                           "B!~",
                           "out\\sub", "my file.txt"}),
              status::ok);
    EXPECT_EQ(read_file("out/sub/my file_txt00.txt"),
              "ZQWK\xA1"
              "B!~+my$file_txt\xA1\xA1~");
}

TEST_F(SplitterStage, AnEmptyDirectoryIsTheWorkingDirectory) {
    write_file("_temp_", "~");
    ASSERT_EQ(split_parts({30000, 99, "ABCD", "", ""}), status::ok);
    // A name of length 0 gives a space as length character, and the file name is the part number
    // alone.
    EXPECT_EQ(read_file("00.txt"), "ZQWKABCD ~");
}

TEST_F(SplitterStage, CutsPartsOfThePartSize) {
    fs::create_directory("out");
    write_file("_temp_", unpaired_text(100000));
    ASSERT_EQ(split_parts({30000, 99, "ABCD", "out", "ten chars"}), status::ok);
    // The header takes 18 characters, so 18 + 100000 + 1 = 100019 fill three parts and leave 10019
    // for the fourth.
    EXPECT_EQ(list_files("out"),
              (Files{"ten chars00.txt", "ten chars01.txt", "ten chars02.txt", "ten chars03.txt"}));
    EXPECT_EQ(fs::file_size("out/ten chars00.txt"), 30000u);
    EXPECT_EQ(fs::file_size("out/ten chars02.txt"), 30000u);
    EXPECT_EQ(read_file("out/ten chars03.txt").back(), '~');
}

// Whatever the size of the work file, the set ends at its last byte when no end mark came.
TEST_F(SplitterStage, AWorkFileWithoutEndMarkEndsAtItsLastByte) {
    for (const std::size_t size : {0u, 1u, 200000u, 400000u}) {
        // substr drops the end mark that unpaired_text adds, so the ~ expected below must come
        // from the splitter.
        const std::string text = unpaired_text(size).substr(0, size);
        write_file("_temp_", text);
        ASSERT_EQ(split_parts({500000000, 1, "ABCD", "", "a"}), status::ok) << size;
        EXPECT_EQ(read_file("a00.txt"), "ZQWKABCD!a" + text + "~");
    }
}

TEST_F(SplitterStage, FailuresAreStatusThree) {
    EXPECT_EQ(split_parts({30000, 99, "ABCD", "", "a"}), status::failed);  // no work file
    EXPECT_EQ(list_files(), Files{});
    write_file("_temp_", "~");
    EXPECT_EQ(split_parts({30000, 99, "ABCD", "missing", "a"}), status::failed);
    EXPECT_EQ(list_files(), Files{"_temp_"});
}

TEST_F(SplitterStage, AnUnsqueezablePairStopsTheSet) {
    write_file("_temp_", unpaired_text(60000).substr(0, 60000) + "  0~");
    EXPECT_EQ(split_parts({30000, 99, "ABCD", "", "a"}), status::failed);
    // Header and text make 10 + 60000 characters, which fill two parts. The third file is already
    // created when the double space stops the set.
    EXPECT_EQ(list_files(), (Files{"_temp_", "a00.txt", "a01.txt", "a02.txt"}));
    EXPECT_EQ(fs::file_size("a01.txt"), 30000u);
    EXPECT_EQ(fs::file_size("a02.txt"), 0u);  // its characters were still held
    write_file("_temp_", "0 1~");
    EXPECT_EQ(split_parts({30000, 99, "ABCD", "", "a"}), status::ok);
    EXPECT_EQ(read_file("a00.txt"), "ZQWKABCD!a0 1~");
}

// Part numbers end at 99: a set that needs another part fails when that part is due.
TEST_F(SplitterStage, AHundredAndFirstPartIsRefused) {
    // With the 10-character header and the end mark this comes to 3000002 characters, two more
    // than a hundred parts hold. The second text below comes to exactly 3000000.
    write_file("_temp_", unpaired_text(100 * 30000 - 10 + 1));
    EXPECT_EQ(split_parts({30000, 1000, "ABCD", "", "a"}), status::failed);
    const Files files = list_files();
    // The hundred parts and _temp_, which sorts before them.
    ASSERT_EQ(files.size(), 101u);
    EXPECT_EQ(files.back(), "a99.txt");
    EXPECT_EQ(fs::file_size("a99.txt"), 30000u);
    write_file("_temp_", unpaired_text(100 * 30000 - 10 - 1));
    EXPECT_EQ(split_parts({30000, 1000, "ABCD", "", "a"}), status::ok);
    EXPECT_EQ(read_file("a99.txt").back(), '~');
}

class JoinerStage : public ::testing::Test {
  protected:
    Status join(const char* path) {
        FieldText first(path);
        return join_parts(result_, first);
    }

    test::ScratchDir dir_;
    HeaderResult result_;
};

TEST_F(JoinerStage, ReadsEveryPartUpToTheEndMark) {
    fs::create_directory("in");
    write_file("in/my file_txt00.txt",
               "ZQWKABCD+my$file_txt\xA1"
               "1");
    write_file("in/my file_txt01.txt", "");          // an empty part is passed over
    write_file("in/my file_txt02.txt", "\r\n\r\n");  // so is one of line breaks only
    write_file("in/my file_txt03.txt", "2\x2F~ignored\x01");
    write_file("in/my file_txt04.txt", "\x01never read");
    ASSERT_EQ(join("in\\my file_txt00.txt"), status::ok);
    // 0xA1 unpacks to 00 and 0x2F to }}, while everything behind the end mark, the next part
    // included, is left out.
    EXPECT_EQ(read_file("_temp_"), "0012}}~");
    EXPECT_STREQ(result_.name(), "my file_txt");
}

TEST_F(JoinerStage, LineBreaksAnywhereChangeNothing) {
    write_file("s00.txt", "\r\nZQ\nWK\rAB\r\nCD\n!\rs\n0\r\n");
    write_file("s01.txt", "\n1\r~");
    ASSERT_EQ(join("s00.txt"), status::ok);
    EXPECT_EQ(read_file("_temp_"), "01~");
    EXPECT_STREQ(result_.name(), "s");
}

TEST_F(JoinerStage, StepsTheLastZeroOfThePath) {
    fs::create_directories("out0/set10");
    // The directories hold zeros too, but only the number in the file name may change; going from
    // 09 to 10 also changes its tens digit.
    write_file("out0/set10/name00.txt", "ZQWKABCD$name");
    for (int i = 1; i < 10; ++i) write_file("out0/set10/name0" + std::to_string(i) + ".txt", "0");
    write_file("out0/set10/name10.txt", "~");
    ASSERT_EQ(join("out0\\set10\\name00.txt"), status::ok);
    EXPECT_EQ(read_file("_temp_"), std::string(9, '0') + "~");
}

TEST_F(JoinerStage, AMissingPartIsStatusFour) {
    write_file("s00.txt", "ZQWKABCD!s0");
    write_file("s01.txt", "1");
    write_file("s03.txt", "~");
    EXPECT_EQ(join("s00.txt"), status::damaged);
    EXPECT_EQ(read_file("_temp_"), "");  // what was held is not written
}

TEST_F(JoinerStage, ASetCanHoldAHundredPartsAndNoMore) {
    write_file("s00.txt", "ZQWKABCD!s0");
    for (int i = 1; i < 100; ++i)
        write_file("s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "0");
    EXPECT_EQ(join("s00.txt"), status::damaged);
    write_file("s99.txt", "0~");
    EXPECT_EQ(join("s00.txt"), status::ok);
    // One 0 from each of the hundred parts, and the end mark.
    EXPECT_EQ(read_file("_temp_").size(), 101u);
}

TEST_F(JoinerStage, APathWithoutAPartNumberHoldsOnePartOnly) {
    write_file("first.txt", "ZQWKABCD!s0~");
    EXPECT_EQ(join("first.txt"), status::ok);
    write_file("first.txt", "ZQWKABCD!s0");
    EXPECT_EQ(join("first.txt"), status::damaged);
    write_file("0first.txt", "ZQWKABCD!s0");  // its only '0' has no tens digit before it
    EXPECT_EQ(join("0first.txt"), status::damaged);
}

TEST_F(JoinerStage, HeaderFailures) {
    write_file("_temp_", "older~");
    EXPECT_EQ(join("missing00.txt"), status::no_input);
    // A missing first part leaves the work file alone, whereas the bad headers below leave it
    // empty.
    EXPECT_EQ(read_file("_temp_"), "older~");
    // In order: wrong magic, a space in the set code, a set code cut short, a length of 3 with one
    // character left, and a name of 5 characters that takes in the ~.
    const std::pair<const char*, Status> cases[] = {{"ZQWXABCD!s0~", status::damaged},
                                                    {"ZQWKAB D!s0~", status::bad_settings},
                                                    {"ZQWKABC", status::bad_settings},
                                                    {"ZQWKABCD#s", status::damaged},
                                                    {"ZQWKABCD%../x~", status::damaged}};
    for (const auto& [part, expected] : cases) {
        write_file("s00.txt", part);
        EXPECT_EQ(join("s00.txt"), expected) << part;
        EXPECT_EQ(read_file("_temp_"), "") << part;
    }
}

TEST_F(JoinerStage, ABadBodyByteIsStatusThree) {
    // 0x1A counts as a bad byte as well: had it merely ended the part, the missing end mark would
    // give damaged instead of failed.
    for (const char b : {'\x20', '\x09', '\x1A', '\x7F', '\xA0', '\xE0'}) {
        write_file("s00.txt", std::string("ZQWKABCD!s01") + b + "~");
        EXPECT_EQ(join("s00.txt"), status::failed) << int(b);
    }
}

TEST_F(JoinerStage, NeverOverwritesItsOwnInput) {
    // The set is complete in one part, so only its being the work file itself can make the join
    // fail, and that must happen before the file is emptied.
    write_file("_temp_", "ZQWKABCD!s0~");
    EXPECT_EQ(join("_temp_"), status::failed);
    EXPECT_EQ(read_file("_temp_"), "ZQWKABCD!s0~");
    fs::remove("_temp_");
    // A directory in the work file's place can't be opened for writing, so even a sound set fails.
    fs::create_directory("_temp_");
    write_file("s00.txt", "ZQWKABCD!s0~");
    EXPECT_EQ(join("s00.txt"), status::failed);
}

}  // namespace
}  // namespace textparts
