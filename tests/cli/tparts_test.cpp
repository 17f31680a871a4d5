#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/sha256.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// A UTF-8 path as it is: on Windows a plain string would be read in the narrow code page.
fs::path utf8_path(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

// A path tparts puts together from a directory and a name, as the system writes it.
std::string native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// A set code with a byte from 0xA1 up, and how each system's command line gives it: Linux
// hands the byte over as it is, Windows hands over characters, and there it is the
// character that shows as the byte, U+00A1.
constexpr const char* kInteropCode = "A\xA1#~";
#ifdef _WIN32
constexpr const char* kInteropCodeArgument = "A\xC2\xA1#~";
#else
constexpr const char* kInteropCodeArgument = kInteropCode;
#endif

#ifdef _WIN32
// What only a POSIX system has: FIFOs, /dev/full, pseudo-terminals and signals.
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
int make_fifo(const char* /*path*/) {
    return -1;
}
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(reason)
int make_fifo(const char* path) {
    return ::mkfifo(path, 0600);
}
#endif

class Tparts : public ::testing::Test {
  protected:
    static Files with(Files files) {
        std::sort(files.begin(), files.end());
        return files;
    }
    // The parts NAME00.txt ... of a set of `count` parts in `directory`.
    static Files parts(const std::string& prefix, int count) {
        Files names;
        for (int i = 0; i < count; ++i) {
            names.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i) + ".txt");
        }
        return names;
    }
    // A set of four parts of 30000 characters and a last one, from 100000 random bytes;
    // without a checksum file, so that a join names the file as textparts does.
    std::string make_set() {
        std::string bytes = random_bytes(100000, 21);
        write_file("set.dat", bytes);
        const TpartsRun run = run_tparts({"split", "--no-checksum", "-s", "0", "set.dat"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(list_files(), with({"set.dat", "set_dat00.txt", "set_dat01.txt", "set_dat02.txt",
                                      "set_dat03.txt", "set_dat04.txt"}));
        return bytes;
    }

    ScratchDir dir_;
};

// ---- the same sets as textparts, both ways ---------------------------------------------

class Interop : public Tparts, public ::testing::WithParamInterface<Sample> {};

TEST_P(Interop, SetsAndFilesEqualThoseOfTextparts) {
    const Sample& sample = GetParam();
    write_file("sample.dat", sample.bytes);
    fs::create_directories("tx");
    fs::create_directories("tp");
    write_file("file.ini",
               std::to_string(sample.size_level) + "\n100\n" + kInteropCode + "\ntx\nsample.dat\n");
    write_file("_123flag_", "8");
    ASSERT_EQ(run_textparts(), 0);
    const TpartsRun split =
        run_tparts({"split", "--no-checksum", "-o", "tp", "-s", std::to_string(sample.size_level),
                    "-c", kInteropCodeArgument, "sample.dat"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
    const Files set = list_files("tx");
    ASSERT_EQ(list_files("tp"), set);
    for (const auto& name : set) {
        EXPECT_TRUE(read_file("tx/" + name) == read_file("tp/" + name)) << name;
    }

    // textparts joins the set tparts made; tparts joins the one textparts made.
    fs::create_directories("by_textparts");
    write_file("file.ini", "0\n100\nABCD\nby_textparts\ntp\\sample_dat00.txt\n");
    write_file("_123flag_", "9");
    ASSERT_EQ(run_textparts(), 0);
    EXPECT_TRUE(read_file("by_textparts/sample_.dat") == sample.bytes);
    fs::create_directories("by_tparts");
    const TpartsRun join = run_tparts({"join", "-o", "by_tparts", "tx/sample_dat00.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(list_files("by_tparts"), Files{"sample_.dat"});
    EXPECT_TRUE(read_file("by_tparts/sample_.dat") == sample.bytes);

    const TpartsRun verify = run_tparts({"verify", "tx"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out,
              native("tx/sample_dat00.txt") + ": sound, " + std::to_string(set.size()) +
                  (set.size() == 1 ? " part, " : " parts, ") + std::to_string(sample.bytes.size()) +
                  (sample.bytes.size() == 1 ? " byte" : " bytes") +
                  ", content not confirmed: there is no " + native("tx/sample_dat.sha256") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, Interop, ::testing::ValuesIn(round_trip_samples()),
                         [](const ::testing::TestParamInfo<Sample>& sample) {
                             return sample.param.name;
                         });

// At its part limit textparts stops cutting, and the last part holds all the rest: a sound
// set, which tparts verifies and joins, though that part is longer than the others.
TEST_F(Tparts, ALastPartThatHoldsTheRestAtThePartLimitIsSound) {
    const std::string bytes = random_bytes(200000, 31);
    write_file("sample.dat", bytes);
    fs::create_directories("tx");
    write_file("file.ini", "0\n3\nABCD\ntx\nsample.dat\n");
    write_file("_123flag_", "8");
    ASSERT_EQ(run_textparts(), 0);
    ASSERT_EQ(list_files("tx"),
              (Files{"sample_dat00.txt", "sample_dat01.txt", "sample_dat02.txt"}));
    ASSERT_GT(read_file("tx/sample_dat02.txt").size(), 200000u);
    const TpartsRun verify = run_tparts({"verify", "tx"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.err, "");
    const TpartsRun join = run_tparts({"join", "-q", "-o", "back", "tx"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(list_files("back"), Files{"sample_.dat"});
    EXPECT_TRUE(read_file("back/sample_.dat") == bytes);
}

// ---- main paths -------------------------------------------------------------------------

TEST_F(Tparts, AutoSizeTakesTheSmallestLevelWhoseSetFits) {
    // 200000 bytes are 266668 characters of packed text: six parts of 50000 would be one
    // too many for a limit of five, three of 100000 fit.
    write_file("a.bin", random_bytes(200000, 1));
    const TpartsRun run = run_tparts({"split", "-n", "5", "a.bin"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(list_files(),
              with({"a.bin", "a_bin.sha256", "a_bin00.txt", "a_bin01.txt", "a_bin02.txt"}));
    EXPECT_EQ(fs::file_size("a_bin00.txt"), 100000u);
    EXPECT_EQ(fs::file_size("a_bin01.txt"), 100000u);
}

struct SizeCase {
    const char* text;
    std::uintmax_t part_size;
};

class Sizes : public Tparts, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, GiveTheirPartSize) {
    write_file("b.bin", random_bytes(2000000, 2));
    const TpartsRun run = run_tparts({"split", "-s", GetParam().text, "b.bin"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(fs::file_size("b_bin00.txt"), GetParam().part_size);
}

INSTANTIATE_TEST_SUITE_P(Texts, Sizes,
                         ::testing::Values(SizeCase{"1", 50000}, SizeCase{"3", 500000},
                                           SizeCase{"60000", 60000}, SizeCase{"40k", 40000},
                                           SizeCase{"1.4M", 1400000}, SizeCase{"62.5k", 62500},
                                           SizeCase{"0.5M", 500000}));

// The size the message names is the smallest that fits: one less would not.
TEST_F(Tparts, TheSmallestSizeThatFitsIsExact) {
    write_file("set.dat", random_bytes(100000, 21));
    const TpartsRun refused = run_tparts({"split", "-s", "65678", "-n", "2", "set.dat"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("would need 3 parts of 65678 characters"), std::string::npos);
    EXPECT_NE(refused.err.find("(--size 65679)"), std::string::npos);
    EXPECT_EQ(list_files(), Files{"set.dat"});
    const TpartsRun run = run_tparts({"split", "-s", "65679", "-n", "2", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(list_files(), with({"set.dat", "set_dat.sha256", "set_dat00.txt", "set_dat01.txt"}));
    EXPECT_EQ(fs::file_size("set_dat00.txt"), 65679u);
    // The last part holds more than the closing characters: a count one higher would cut.
    EXPECT_GT(fs::file_size("set_dat01.txt"), 2u);
}

TEST_F(Tparts, TheSmallestSizeWorks) {
    write_file("t", "0123456789abcdef");
    const TpartsRun run = run_tparts({"split", "-s", "49", "t"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run_tparts({"join", "--output", "back", "t00.txt"}).exit_code, 0);
    EXPECT_EQ(read_file("back"), "0123456789abcdef");
}

TEST_F(Tparts, JoinStartsFromAnyPartOrItsDirectory) {
    const std::string bytes = make_set();
    fs::create_directories("a");
    fs::create_directories("b");
    ASSERT_EQ(run_tparts({"join", "-o", "a", "set_dat03.txt"}).exit_code, 0);
    EXPECT_TRUE(read_file("a/set_.dat") == bytes);
    fs::rename("set_dat00.txt", "b/set_dat00.txt");
    for (int i = 1; i < 5; ++i) {
        fs::rename("set_dat0" + std::to_string(i) + ".txt",
                   "b/set_dat0" + std::to_string(i) + ".txt");
    }
    const TpartsRun run = run_tparts({"join", "b"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(read_file("set_.dat") == bytes);
    Files expected{"a/set_.dat", "set.dat", "set_.dat"};
    for (const auto& name : parts("b/set_dat", 5)) expected.push_back(name);
    EXPECT_EQ(list_files(), with(expected));
}

TEST_F(Tparts, JoinWritesWhereItIsTold) {
    const std::string bytes = make_set();
    const TpartsRun to_file = run_tparts({"join", "--output", "copy of set", "set_dat00.txt"});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_TRUE(read_file("copy of set") == bytes);
    const TpartsRun to_stdout = run_tparts({"join", "--stdout", "set_dat00.txt"});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_TRUE(to_stdout.out == bytes);
    Files expected = parts("set_dat", 5);
    expected.push_back("set.dat");
    expected.push_back("copy of set");
    EXPECT_EQ(list_files(), with(expected));
}

TEST_F(Tparts, LongAndNonAsciiPathsWork) {
    const std::string directory = std::string(90, 'd') + "/r\xC3\xA9sum\xC3\xA9 \xE2\x9C\x93";
    fs::create_directories(utf8_path(directory));
    const std::string bytes = random_bytes(40000, 8);
    write_file(utf8_path(directory + "/caf\xC3\xA9 cr\xC3\xA8me.txt"), bytes);
    const TpartsRun split = run_tparts(
        {"split", "--no-checksum", "-o", directory, directory + "/caf\xC3\xA9 cr\xC3\xA8me.txt"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    // The directory holds the file that was split and one set.
    const TpartsRun join = run_tparts({"join", "-o", directory, directory});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file(utf8_path(directory + "/caf\xC3\xA9 cr\xC3\xA8me_.txt")) == bytes);
    const std::string header =
        read_file(utf8_path(directory + "/caf\xC3\xA9 cr\xC3\xA8me_txt00.txt"));
    EXPECT_EQ(header.substr(0, 25), "ZQWK00000caf\xC3\xA9$cr\xC3\xA8me_txt");
}

TEST_F(Tparts, NamesAReaderWouldRefuseAreNotSplit) {
    SKIP_ON_WINDOWS("a backslash separates directories on Windows, so no file name holds one");
    write_file("a\\b.txt", "x");
    const TpartsRun run = run_tparts({"split", "a\\b.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "tparts: a\\b.txt: the set name 'a\\b_txt' would hold '\\', which no set "
              "name may hold (--name gives another)\n");
    EXPECT_EQ(list_files(), Files{"a\\b.txt"});
}

TEST_F(Tparts, JoinNeverReplacesAFileUnasked) {
    const std::string bytes = make_set();
    write_file("set_.dat", "keep me");
    const TpartsRun refused = run_tparts({"join", "set_dat00.txt"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "tparts: set_.dat: exists already (use --force to replace it)\n");
    EXPECT_EQ(read_file("set_.dat"), "keep me");
    Files expected = parts("set_dat", 5);
    expected.push_back("set.dat");
    expected.push_back("set_.dat");
    EXPECT_EQ(list_files(), with(expected));
    const TpartsRun forced = run_tparts({"join", "-f", "set_dat00.txt"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_TRUE(read_file("set_.dat") == bytes);
    EXPECT_EQ(list_files(), with(expected));
}

// A FIFO takes the bytes as they come: there is nothing to rename.
TEST_F(Tparts, JoinWritesIntoAFifoDirectly) {
    SKIP_ON_WINDOWS("Windows has no FIFOs in the file system");
    const std::string bytes = make_set();
    ASSERT_EQ(make_fifo("pipe"), 0);
    TpartsProcess join({"join", "--output", "pipe", "set_dat00.txt"});
    std::ifstream fifo("pipe", std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(fifo)), std::istreambuf_iterator<char>());
    const TpartsRun run = join.wait();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(got == bytes);
    Files expected = parts("set_dat", 5);
    expected.push_back("set.dat");
    expected.push_back("pipe");
    EXPECT_EQ(list_files(), with(expected));
}

TEST_F(Tparts, InfoDescribesTheSet) {
    write_file("notes.txt", std::string(1000, 'x') + "tail");
    ASSERT_EQ(run_tparts({"split", "-c", "Q#7~", "notes.txt"}).exit_code, 0);
    const TpartsRun run = run_tparts({"info", "notes_txt00.txt"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string part = read_file("notes_txt00.txt");
    EXPECT_EQ(run.out,
              "first part: notes_txt00.txt\nset name: notes_txt\nset code: Q#7~\n"
              "parts: 1\ncharacters: " +
                  std::to_string(part.size()) +
                  "\npacked text: 22\njoins to: notes.txt\nchecksum file: "
                  "notes_txt.sha256\nrebuilt size: 1004\n");
    EXPECT_EQ(run.err, "");
}

// ---- set codes --------------------------------------------------------------------------

struct CodeCase {
    const char* name;
    const char* argument;  // UTF-8, as the tests give every argument
    std::string bytes;     // what the header holds
};

class SetCodes : public Tparts, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(SetCodes, GoIntoTheHeaderAsTheirBytes) {
    write_file("notes.txt", "a few words");
    const TpartsRun run = run_tparts({"split", "-c", GetParam().argument, "notes.txt"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(list_files(), with({"notes.txt", "notes_txt.sha256", "notes_txt00.txt"}));
    EXPECT_EQ(read_file("notes_txt00.txt").substr(0, 8), "ZQWK" + GetParam().bytes);
    // info shows the code as -c takes it: given again, it makes the same header.
    const TpartsRun info = run_tparts({"info", "notes_txt00.txt"});
    const std::size_t code_at = info.out.find("\nset code: ");
    ASSERT_NE(code_at, std::string::npos) << info.out << info.err;
    const std::size_t shown_at = code_at + 11;
    const std::string shown = info.out.substr(shown_at, info.out.find('\n', shown_at) - shown_at);
    EXPECT_EQ(shown.find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
              std::string::npos)
        << shown;
    write_file("again.txt", "a few words");
    ASSERT_EQ(run_tparts({"split", "--no-checksum", "-c", shown, "again.txt"}).exit_code, 0);
    EXPECT_EQ(read_file("again_txt00.txt").substr(0, 8), "ZQWK" + GetParam().bytes) << shown;
}

const CodeCase kCodeCases[] = {
    {"escapes_of_the_upper_bytes", "\\xA1\\xb0\\xC5\\xD8", "\xA1\xB0\xC5\xD8"},
    {"escapes_among_characters", "A\\x7E#\\x21", "A~#!"},
    {"backslash_without_x", "A\\BC", "A\\BC"},
    {"escape_without_two_hex_digits", "\\x4G", "\\x4G"},
    {"escaped_backslash_before_x", "\\x5Cx41", "\\x41"},
#ifdef _WIN32
    // Latin-1, as the Western code page shows the bytes, and half-width katakana, as the
    // Japanese one does.
    {"latin1_characters", "A\xC2\xA1#\xC3\x98", "A\xA1#\xD8"},
    {"half_width_katakana", "\xEF\xBD\xA1\xEF\xBD\xB1\xEF\xBE\x98Q", "\xA1\xB1\xD8Q"},
#else
    {"raw_bytes", "A\xA1#\xD8", "A\xA1#\xD8"},
    // Each byte counts: two UTF-8 characters make a code of four bytes.
    {"bytes_of_utf8", "\xC2\xA1\xC2\xA1", "\xC2\xA1\xC2\xA1"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, SetCodes, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& c) {
                             return std::string(c.param.name);
                         });

// ---- messages and exit codes ------------------------------------------------------------

struct MessageCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;  // the whole of standard error
};

class Messages : public Tparts, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, SayWhatIsWrongAndChangeNothing) {
    make_set();
    write_file("bad_magic00.txt", "ZQWX0000$name~");
    write_file("slash00.txt", "ZQWK0000$a/b~");
    write_file("code00.txt", "ZQWK00\1770$abc~");  // DEL, then the last character
    write_file("cut00.txt", "ZQWK00");
    write_file("length00.txt", "ZQWK0000H~");
    write_file("bad_byte00.txt", std::string("ZQWK0000!x00\0320~"));  // 0x1A, then '0'
    fs::create_directories("two");
    write_file("two/a00.txt", "ZQWK0000!a~");
    write_file("two/b00.txt", "ZQWK0000!b~");
    const Files before = list_files();
    const TpartsRun run = run_tparts(GetParam().arguments);
    EXPECT_EQ(run.exit_code, GetParam().exit_code);
    EXPECT_EQ(run.err, GetParam().message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(list_files(), before);
}

const MessageCase kMessageCases[] = {
    {"no_command", {}, 2, "tparts: A subcommand is required\n"},
    {"unknown_option",
     {"split", "--frobnicate", "set.dat"},
     2,
     "tparts: The following argument was not expected: --frobnicate\n"},
    {"size_too_small",
     {"split", "-s", "48", "set.dat"},
     2,
     "tparts: --size: size '48' is neither a level nor a size: levels are 0-7 and sizes start "
     "at 49 characters\n"},
    {"size_not_a_number",
     {"split", "-s", "big", "set.dat"},
     2,
     "tparts: --size: size 'big' is not a level 0-7, a number of characters (20k, 1.4M) or "
     "auto\n"},
    {"size_not_whole",
     {"split", "-s", "1.0005k", "set.dat"},
     2,
     "tparts: --size: size '1.0005k' is not a whole number of characters\n"},
    {"size_with_too_many_decimals",
     {"split", "-s", "1.25", "set.dat"},
     2,
     "tparts: --size: size '1.25' has more decimals than it can use\n"},
    {"code_too_short",
     {"split", "-c", "ABC", "set.dat"},
     2,
     "tparts: --code: set code 'ABC' must be exactly four characters\n"},
    {"code_with_space",
     {"split", "-c", "AB D", "set.dat"},
     2,
     "tparts: --code: set code 'AB D' holds 0x20 as character 3, which is not allowed "
     "(allowed are 0x21-0x7E and 0xA1-0xD8)\n"},
    {"code_escape_not_allowed",
     {"split", "-c", "AB\\xD9D", "set.dat"},
     2,
     "tparts: --code: set code 'AB\\xD9D' holds '\\xD9' (0xD9) as character 3, which is not "
     "allowed (allowed are 0x21-0x7E and 0xA1-0xD8)\n"},
#ifdef _WIN32
    {"code_character_not_allowed",
     {"split", "-c", "AB\xC3\x99Z", "set.dat"},
     2,
     "tparts: --code: set code 'AB\xC3\x99Z' holds '\xC3\x99' (0xD9) as character 3, which "
     "is not allowed (allowed are 0x21-0x7E and 0xA1-0xD8)\n"},
    {"code_character_of_no_byte",
     {"split", "-c", "AB\xE2\x82\xACZ", "set.dat"},
     2,
     "tparts: --code: set code 'AB\xE2\x82\xACZ' holds '\xE2\x82\xAC' (U+20AC) as character 3, "
     "which stands for no byte (allowed are 0x21-0x7E and 0xA1-0xD8)\n"},
#else
    {"code_byte_not_allowed",
     {"split", "-c", "AB\xD9Z", "set.dat"},
     2,
     "tparts: --code: set code 'AB\\xD9Z' holds 0xD9 as character 3, which is not allowed "
     "(allowed are 0x21-0x7E and 0xA1-0xD8)\n"},
    {"code_counted_in_bytes",
     {"split", "-c", "AB\xC3\x99Z", "set.dat"},
     2,
     "tparts: --code: set code 'AB\xC3\x99Z' must be exactly four characters; here each byte "
     "counts, and it has 5: write a byte 0xA1-0xD8 as \\xA1 to \\xD8\n"},
#endif
    {"too_many_parts",
     {"split", "-n", "101", "set.dat"},
     2,
     "tparts: --max-parts: Value 101 not in range 1 to 100\n"},
    {"two_outputs",
     {"join", "--output", "x", "--stdout", "set_dat00.txt"},
     2,
     "tparts: --output excludes --stdout\n"},
    {"missing_input",
     {"split", "nothing.bin"},
     1,
     "tparts: nothing.bin: No such file or directory\n"},
    {"input_is_a_directory", {"split", "two"}, 1, "tparts: two: Is a directory\n"},
    {"set_exists",
     {"split", "-s", "0", "set.dat"},
     1,
     "tparts: set_dat00.txt: exists already (use --force to replace it)\n"},
    {"does_not_fit",
     {"split", "-s", "50000", "-n", "2", "-o", "two", "set.dat"},
     1,
     "tparts: set.dat: would need 3 parts of 50000 characters, more than the limit of 2; the "
     "smallest size that fits is 65679 (--size 65679), the smallest level 2\n"},
    {"output_directory_under_a_file",
     {"split", "-o", "set.dat/nowhere", "set.dat"},
     1,
     "tparts: set.dat: is not a directory, so it can't take the output\n"},
    {"output_directory_is_a_file",
     {"join", "-o", "set.dat", "set_dat00.txt"},
     1,
     "tparts: set.dat: is not a directory, so it can't take the output\n"},
    {"join_no_such_part",
     {"join", "set_dat07.txt"},
     1,
     "tparts: set_dat07.txt: No such file or directory\n"},
    {"join_not_a_part_name",
     {"join", "set.dat"},
     1,
     "tparts: set.dat: is not a part file: its name does not end in a two-digit part number "
     "and .txt\n"},
    {"join_two_sets",
     {"join", "two"},
     1,
     "tparts: two: holds 2 sets; name a part of one (" + native("two/a00.txt") + ", " +
         native("two/b00.txt") + ")\n"},
    {"bad_magic",
     {"info", "bad_magic00.txt"},
     1,
     "tparts: bad_magic00.txt: not the first part of a set: it does not begin with ZQWK\n"},
    {"name_with_slash",
     {"join", "slash00.txt"},
     1,
     "tparts: slash00.txt: the set name in the header holds '/', which would place the "
     "rebuilt file outside its directory\n"},
    {"bad_set_code",
     {"join", "code00.txt"},
     1,
     "tparts: code00.txt: the set code in the header holds \\x7F, which a set code may not "
     "hold\n"},
    {"header_cut_short",
     {"verify", "cut00.txt"},
     1,
     "tparts: cut00.txt: the header is cut short\n"},
    {"bad_name_length",
     {"join", "length00.txt"},
     1,
     "tparts: length00.txt: the header is damaged: its name length character 'H' is not one "
     "of ' ' to 'G' (0 to 39)\n"},
    {"byte_not_allowed",
     {"join", "bad_byte00.txt"},
     1,
     "tparts: bad_byte00.txt: holds 0x1A at offset 12, a byte no part may hold\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Messages, ::testing::ValuesIn(kMessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& c) {
                             return std::string(c.param.name);
                         });

TEST_F(Tparts, HelpAndVersionDocumentTheCommands) {
    const TpartsRun version = run_tparts({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "tparts 1.0.0\n");
    for (const char* command : {"split", "join", "info", "verify"}) {
        const TpartsRun help = run_tparts({command, "--help"});
        EXPECT_EQ(help.exit_code, 0) << command;
        EXPECT_NE(help.out.find("Exit codes: 0 success, 1 a file or set problem, 2 a usage error."),
                  std::string::npos)
            << command;
    }
    const std::string split_help = run_tparts({"split", "--help"}).out;
    EXPECT_NE(split_help.find("The smallest size is 49"), std::string::npos);
    EXPECT_NE(split_help.find("\\xHH is the byte HH on every system"), std::string::npos);
    EXPECT_EQ(list_files(), Files{});
}

// ---- never destroys, never leaves half a result -----------------------------------------

TEST_F(Tparts, ForceReplacesAWholeSet) {
    make_set();
    const std::string old_first = read_file("set_dat00.txt");
    write_file("set.dat", "now short");
    const TpartsRun refused = run_tparts({"split", "set.dat"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(read_file("set_dat00.txt") == old_first);
    const TpartsRun forced = run_tparts({"split", "-f", "--no-checksum", "set.dat"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    // The parts of the older, longer set went with it.
    EXPECT_EQ(list_files(), with({"set.dat", "set_dat00.txt"}));
    ASSERT_EQ(run_tparts({"join", "set_dat00.txt"}).exit_code, 0);
    EXPECT_EQ(read_file("set_.dat"), "now short");
    EXPECT_EQ(run_tparts({"join", "set_dat00.txt"}).exit_code, 1);
    write_file("set.dat", "other");
    ASSERT_EQ(run_tparts({"split", "-f", "--no-checksum", "set.dat"}).exit_code, 0);
    ASSERT_EQ(run_tparts({"join", "-f", "set_dat00.txt"}).exit_code, 0);
    EXPECT_EQ(read_file("set_.dat"), "other");
}

// A file whose size alone shows that its set fits is read once, and the names within that
// size's reach are checked first; one the set turns out not to need is no reason to refuse,
// and stays as it was.
TEST_F(Tparts, ANameOnlyTheSizeReachesIsLeftAlone) {
    const std::string zeros(100000, '\0');  // one final run: a single part
    write_file("set.dat", zeros);
    write_file("set_dat02.txt", "older");
    const TpartsRun run = run_tparts({"split", "--no-checksum", "-s", "0", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(list_files(), with({"set.dat", "set_dat00.txt", "set_dat02.txt"}));
    EXPECT_EQ(read_file("set_dat02.txt"), "older");
    // The join, like verify, takes it for a stray part of the set, and writes nothing.
    const TpartsRun stray = run_tparts({"join", "set_dat00.txt"});
    EXPECT_EQ(stray.exit_code, 1);
    EXPECT_EQ(stray.err, "tparts: set_dat02.txt: a stray part: the set ends in set_dat00.txt\n");
    EXPECT_EQ(list_files(), with({"set.dat", "set_dat00.txt", "set_dat02.txt"}));
    fs::remove("set_dat02.txt");
    ASSERT_EQ(run_tparts({"join", "set_dat00.txt"}).exit_code, 0);
    EXPECT_TRUE(read_file("set_.dat") == zeros);
}

TEST_F(Tparts, AFailedJoinLeavesNothing) {
    SKIP_ON_WINDOWS("Windows has no /dev/full to fill");
    const std::string bytes = make_set();
    fs::create_symlink("/dev/full", "full");
    const TpartsRun full = run_tparts({"join", "--output", "full", "set_dat00.txt"});
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "tparts: full: No space left on device\n");
    fs::remove("full");
    fs::rename("set_dat03.txt", "kept");
    const TpartsRun missing = run_tparts({"join", "set_dat00.txt"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "tparts: set_dat03.txt: missing (the set goes on to set_dat04.txt)\n");
    Files expected = parts("set_dat", 5);
    expected.erase(expected.begin() + 3);
    expected.push_back("kept");
    expected.push_back("set.dat");
    EXPECT_EQ(list_files(), with(expected));
}

// ---- verify ------------------------------------------------------------------------------

struct Damage {
    const char* name;
    void (*apply)();
    std::vector<std::string> arguments;
    std::string first_message;  // the first line on standard error
};

void change_byte(const std::string& path, std::size_t offset, char c) {
    std::string bytes = read_file(path);
    bytes[offset] = c;
    write_file(path, bytes);
}

class Verify : public Tparts, public ::testing::WithParamInterface<Damage> {};

TEST_P(Verify, NamesTheBadPart) {
    make_set();
    GetParam().apply();
    const Files before = list_files();
    const TpartsRun run = run_tparts(GetParam().arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    // A message that ends in a line end is the whole first line; others begin it.
    EXPECT_EQ(run.err.substr(0, GetParam().first_message.size()), GetParam().first_message);
    EXPECT_EQ(list_files(), before);
}

const Damage kDamages[] = {
    {"missing_part",
     [] { fs::remove("set_dat02.txt"); },
     {"verify", "set_dat00.txt"},
     "tparts: set_dat02.txt: missing (the set goes on to set_dat03.txt)\n"},
    {"truncated_part",
     [] {
         const std::string part = read_file("set_dat01.txt");
         write_file("set_dat01.txt", part.substr(0, part.size() - 3));
     },
     {"verify", "set_dat00.txt"},
     "tparts: set_dat01.txt: truncated: holds 29997 characters where the other parts before "
     "the last hold 30000\n"},
    {"foreign_byte",
     [] { change_byte("set_dat02.txt", 777, '\x7F'); },
     {"verify", "set_dat02.txt"},
     "tparts: set_dat02.txt: holds 0x7F at offset 777, a byte no part may hold\n"},
    {"changed_character_that_decodes",
     [] {
         // 'p' is a plain body character, but no data character: the decoder takes it as
         // 64 and passes over it.
         std::string part = read_file("set_dat01.txt");
         const std::size_t at = part.find_first_of("0123456789", 5000);
         part[at] = 'p';
         write_file("set_dat01.txt", part);
     },
     {"verify", "set_dat00.txt"},
     "tparts: set_dat01.txt: damaged packed text at offset "},
    {"missing_end_mark",
     [] {
         const std::string part = read_file("set_dat04.txt");
         write_file("set_dat04.txt", part.substr(0, part.size() - 1));
     },
     {"verify", "set_dat00.txt"},
     "tparts: set_dat04.txt: the set ends here without its end mark (there is no "
     "set_dat05.txt)\n"},
    {"stray_part_after_the_end",
     [] { fs::copy_file("set_dat01.txt", "set_dat07.txt"); },
     {"verify", "set_dat00.txt"},
     "tparts: set_dat07.txt: a stray part: the set ends in set_dat04.txt\n"},
    {"no_first_part",
     [] { fs::remove("set_dat00.txt"); },
     {"verify", "set_dat03.txt"},
     "tparts: set_dat00.txt: missing (the first part of the set; the set goes on in "
     "set_dat01.txt)\n"},
};

INSTANTIATE_TEST_SUITE_P(Sets, Verify, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& d) {
                             return std::string(d.param.name);
                         });

TEST_F(Tparts, VerifyFindsContentBehindTheEndMark) {
    make_set();
    const std::string last = read_file("set_dat04.txt");
    write_file("set_dat04.txt", last + "\r\nmore");
    const TpartsRun run = run_tparts({"verify", "set_dat00.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tparts: set_dat04.txt: 4 characters behind the end mark at offset " +
                           std::to_string(last.size() - 1) + "\n");
    // join refuses what verify refuses, and writes nothing.
    const Files before = list_files();
    const TpartsRun join = run_tparts({"join", "set_dat00.txt"});
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_EQ(join.err, run.err);
    EXPECT_EQ(list_files(), before);
}

TEST_F(Tparts, VerifyPassesASoundSetWithLineBreaks) {
    const std::string bytes = make_set();
    std::string part = read_file("set_dat01.txt");
    part.insert(100, "\r\n");
    write_file("set_dat01.txt", part + "\n");
    const TpartsRun run = run_tparts({"verify", "set_dat00.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "set_dat00.txt: sound, 5 parts, 100000 bytes, content not confirmed: "
              "there is no set_dat.sha256\n");
}

// ---- checksums, standard input and output, interruptions --------------------------------

std::string sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return platform::to_hex(hash.finish());
}

// Names beyond Latin-1 and beyond the 16-bit plane (a surrogate pair in UTF-16) must come
// through the command line, the set and the checksum file whole.
class NonAsciiNames : public Tparts, public ::testing::WithParamInterface<const char*> {};

TEST_P(NonAsciiNames, SplitAndJoinUnderTheirOwnName) {
    const std::string name = GetParam();
    const std::string bytes = random_bytes(50000, 12);
    write_file(utf8_path(name + ".dat"), bytes);
    const TpartsRun split = run_tparts({"split", "--checksum", "-s", "0", name + ".dat"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    Files expected = parts(name + "_dat", 3);
    expected.push_back(name + "_dat.sha256");
    expected.push_back(name + ".dat");
    EXPECT_EQ(list_files(), with(expected));
    EXPECT_EQ(read_file(utf8_path(name + "_dat.sha256")),
              sha256_of(bytes) + "  " + name + ".dat\n");
    const TpartsRun verify = run_tparts({"verify", name + "_dat01.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out,
              name + "_dat00.txt: sound, 3 parts, 50000 bytes, matches " + name + "_dat.sha256\n");
    fs::remove(utf8_path(name + ".dat"));
    const TpartsRun join = run_tparts({"join", name + "_dat01.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file(utf8_path(name + ".dat")) == bytes);
    EXPECT_EQ(list_files(), with(expected));
}

INSTANTIATE_TEST_SUITE_P(Names, NonAsciiNames,
                         ::testing::Values("caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                           "smile \xF0\x9F\x98\x80", "\xCE\xA9mega \xD0\x96"));

TEST_F(Tparts, ChecksumRestoresTheOriginalName) {
    const std::string bytes = random_bytes(70000, 4);
    write_file("report.txt", bytes);
    // The output directory is made as it is needed.
    const TpartsRun split = run_tparts({"split", "--checksum", "-o", "out", "report.txt"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(read_file("out/report_txt.sha256"), sha256_of(bytes) + "  report.txt\n");
    fs::remove("report.txt");
    const TpartsRun join = run_tparts({"join", "out/report_txt01.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file("report.txt") == bytes);
    const TpartsRun named = run_tparts({"join", "--output", "copy", "out"});
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_TRUE(read_file("copy") == bytes);
    const TpartsRun verify = run_tparts({"verify", "out"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, native("out/report_txt00.txt") +
                              ": sound, 4 parts, 70000 bytes, matches " +
                              native("out/report_txt.sha256") + "\n");
    Files expected{"copy", "report.txt", "out/report_txt.sha256"};
    for (const auto& name : parts("out/report_txt", 4)) expected.push_back(name);
    EXPECT_EQ(list_files(), with(expected));
}

// Join and verify of the set a_bin refuse it against a_bin.sha256, whose digest is not that
// of the bytes the set rebuilds (`right`).
void expect_checksum_refused(const std::string& right) {
    const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_EQ(join.err, "tparts: a_bin.sha256: the rebuilt file does not match: its SHA-256 is " +
                            right + "\n");
    const TpartsRun verify = run_tparts({"verify", "a_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err,
              "tparts: a_bin.sha256: the set does not match: it rebuilds a file "
              "whose SHA-256 is " +
                  right + "\n");
}

TEST_F(Tparts, AChecksumThatDoesNotMatchStopsTheJoin) {
    write_file("a.bin", random_bytes(5000, 5));
    ASSERT_EQ(run_tparts({"split", "--checksum", "a.bin"}).exit_code, 0);
    const std::string wrong = sha256_of("something else");
    write_file("a_bin.sha256", wrong + "  a.bin\n");
    fs::remove("a.bin");
    expect_checksum_refused(sha256_of(random_bytes(5000, 5)));
    EXPECT_EQ(list_files(), with({"a_bin.sha256", "a_bin00.txt"}));
}

// The join and verify hash on a thread of their own, through a ring of eight 128 KiB
// slots: sizes around one slot and the whole ring, and a file of several parts, each
// checked against a checksum that matches and one of the same bytes with the last one
// changed, which only a hash of every byte, the last slot's included, tells apart.
class ChecksumVerdicts : public Tparts, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ChecksumVerdicts, JoinAndVerifySayWhetherTheFileMatches) {
    const std::size_t size = GetParam();
    const std::string bytes = random_bytes(size, 40);
    write_file("a.bin", bytes);
    ASSERT_EQ(run_tparts({"split", "--checksum", "-s", "4", "a.bin"}).exit_code, 0);
    fs::remove("a.bin");
    const Files set = list_files();
    const std::string right = sha256_of(bytes);
    EXPECT_EQ(read_file("a_bin.sha256"), right + "  a.bin\n");

    const TpartsRun verify = run_tparts({"verify", "a_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, "a_bin00.txt: sound, " + std::to_string(set.size() - 1) +
                              (set.size() - 1 == 1 ? " part, " : " parts, ") +
                              std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                              ", matches a_bin.sha256\n");
    const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, "tparts: a.bin: matches a_bin.sha256\n");
    EXPECT_TRUE(read_file("a.bin") == bytes);
    fs::remove("a.bin");

    std::string other = bytes;
    if (other.empty()) other.push_back('x');
    other.back() = static_cast<char>(other.back() ^ 1);
    write_file("a_bin.sha256", sha256_of(other) + "  a.bin\n");
    expect_checksum_refused(right);
    EXPECT_EQ(list_files(), set);
}

constexpr std::size_t kSlot = std::size_t{128} * 1024;
INSTANTIATE_TEST_SUITE_P(Sizes, ChecksumVerdicts,
                         ::testing::Values(0, 1, kSlot - 1, kSlot, kSlot + 1, 8 * kSlot,
                                           8 * kSlot + 1, 3000001));

// A write that fails a megabyte into the rebuilt file, while the thread hashes what came
// before: the join stops the hash, removes its temporary file and exits 1.
TEST_F(Tparts, AJoinWhoseWriteFailsWithAChecksumLeavesNothing) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no file-size limit for a process");
#else
    write_file("a.bin", random_bytes(3000000, 41));
    ASSERT_EQ(run_tparts({"split", "--checksum", "-s", "4", "a.bin"}).exit_code, 0);
    fs::remove("a.bin");
    const Files set = list_files();
    TpartsRun join;
    {
        const FileSizeLimit limit(1 << 20);
        join = run_tparts({"join", "a_bin00.txt"});
    }
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_EQ(join.err, "tparts: a.bin: File too large\n");
    EXPECT_EQ(list_files(), set);
#endif
}

TEST_F(Tparts, StandardInputSplitsUnderTheNameGiven) {
    const std::string bytes = random_bytes(90000, 6);
    const TpartsRun unnamed = run_tparts({"split", "-"}, bytes);
    EXPECT_EQ(unnamed.exit_code, 2);
    EXPECT_EQ(unnamed.err,
              "tparts: split -: standard input needs --name NAME, the file name it stands for\n");
    const TpartsRun run =
        run_tparts({"split", "--name", "piped data.bin", "-c", "WXYZ", "-"}, bytes);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    write_file("piped data.bin", bytes);
    ASSERT_EQ(run_tparts({"split", "-c", "WXYZ", "-o", "from_file", "piped data.bin"}).exit_code,
              0);
    const Files set = list_files("from_file");
    ASSERT_EQ(set.size(), 5u);  // the checksum file among them
    for (const auto& name : set) {
        EXPECT_TRUE(read_file(name) == read_file("from_file/" + name)) << name;
    }
    const TpartsRun out = run_tparts({"join", "--stdout", "piped data_bin00.txt"});
    EXPECT_TRUE(out.out == bytes);
}

// Whether the split has begun to write: a part, or the hidden file a part is written into.
bool writing_begun() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(".", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tparts-split-", 0) == 0 || name == "set_dat00.txt") return true;
    }
    return false;
}

#ifndef _WIN32
// Waits (up to 60 s) until the split writes, and stops it there (SIGSTOP), so that what the
// test does next comes in the middle of the split.
void hold_once_writing(const TpartsProcess& split) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing_begun() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    split.send(SIGSTOP);
}

// A split of 64 MiB held in the middle for more than the second after which progress may
// show.
TpartsRun split_held_for_a_second(const std::vector<std::string>& arguments, bool on_terminal) {
    write_file("set.dat", random_bytes(std::size_t{64} << 20U, 21));
    TpartsProcess split(arguments, on_terminal);
    hold_once_writing(split);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    split.send(SIGCONT);
    return split.wait();
}
#endif

// A file read once, because its size showed that the set fits, and grown meanwhile: the
// set would need names never checked, so it is refused and removed.
TEST_F(Tparts, AFileThatGrowsWhileItIsSplitIsRefused) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no SIGSTOP to hold the split");
#else
    write_file("set.dat", random_bytes(std::size_t{64} << 20U, 5));
    TpartsProcess split({"split", "-f", "-s", "5", "set.dat"});
    hold_once_writing(split);
    {
        // The rest comes from the grown file.
        std::ofstream more("set.dat", std::ios::binary | std::ios::app);
        const std::string bytes = random_bytes(std::size_t{64} << 20U, 6);
        more.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    split.send(SIGCONT);
    const TpartsRun run = split.wait();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tparts: set.dat: grew while it was split; the set is removed\n");
    EXPECT_EQ(list_files(), Files{"set.dat"});
#endif
}

TEST_F(Tparts, ProgressShowsOnATerminalOnceASecondHasPassed) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Wine offers no pseudo-terminal, nor SIGSTOP to hold the split");
#else
    const TpartsRun run = split_held_for_a_second({"split", "-s", "2M", "set.dat"}, true);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // One line, rewritten in place and wiped at the end.
    EXPECT_EQ(run.err.rfind("\rtparts: set.dat  ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("% "), std::string::npos) << run.err;
    // Read once: the file's size alone shows that its set fits, so nothing is counted first.
    EXPECT_NE(run.err.find(" of 64.0 MiB  "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), std::string::npos);
    EXPECT_EQ(run.err.back(), '\r');
#endif
}

TEST_F(Tparts, NoProgressWithoutATerminalOrWithQuiet) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Wine offers no pseudo-terminal, nor SIGSTOP to hold the split");
#else
    const TpartsRun plain = split_held_for_a_second({"split", "-f", "-s", "2M", "set.dat"}, false);
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.err, "");
    const TpartsRun quiet =
        split_held_for_a_second({"split", "-f", "-q", "-s", "2M", "set.dat"}, true);
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
#endif
}

TEST_F(Tparts, ProgressCanBeForced) {
    write_file("a.bin", random_bytes(1000, 1));
    const TpartsRun run = run_tparts({"split", "--progress", "a.bin"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err.rfind("\rtparts: a.bin  ", 0), 0u) << run.err;
}

// A FIFO as the rebuilt file holds the join, with the checksum's thread at work, until the
// signal comes: the process ends of it, and every file stays as it was.
TEST_F(Tparts, AnInterruptedJoinWithAChecksumEndsOfTheSignal) {
    SKIP_ON_WINDOWS("Windows has no POSIX signals, nor FIFOs to hold the join");
    write_file("a.bin", random_bytes(3000000, 42));
    ASSERT_EQ(run_tparts({"split", "--checksum", "-s", "4", "a.bin"}).exit_code, 0);
    ASSERT_EQ(make_fifo("held"), 0);
    const Files files = list_files();
    TpartsProcess join({"join", "--output", "held", "a_bin00.txt"});
    std::ifstream fifo("held", std::ios::binary);
    std::string start(300000, '\0');
    fifo.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_TRUE(start == read_file("a.bin").substr(0, start.size()));
    // What the pipe holds is not enough for the rest: the join waits in a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    join.send(SIGINT);
    const TpartsRun run = join.wait();
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.err, "tparts: held: interrupted; only part of the file went there\n");
    EXPECT_EQ(list_files(), files);
}

// The split is held (SIGSTOP) while it writes, and the signal comes meanwhile.
TEST_F(Tparts, AnInterruptedSplitRemovesItsParts) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no SIGSTOP to hold the split");
#else
    write_file("set.dat", random_bytes(std::size_t{64} << 20U, 21));
    TpartsProcess split({"split", "-s", "2M", "set.dat"});
    hold_once_writing(split);
    split.send(SIGINT);
    split.send(SIGCONT);
    const TpartsRun run = split.wait();
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.err, "tparts: set.dat: interrupted; the parts written are removed\n");
    EXPECT_EQ(list_files(), Files{"set.dat"});
#endif
}

// Nothing holds this split: it is interrupted while it writes its many parts, and every
// part made goes again. Under Wine the signal arrives as the console's Ctrl-C event.
TEST_F(Tparts, AnInterruptedLargeSplitRemovesEveryPart) {
    write_file("set.dat", random_bytes(std::size_t{128} << 20U, 34));
    TpartsProcess split({"split", "-s", "2M", "set.dat"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing_begun() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    split.send(SIGINT);
    const TpartsRun run = split.wait();
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.err, "tparts: set.dat: interrupted; the parts written are removed\n");
    EXPECT_EQ(list_files(), Files{"set.dat"});
}

}  // namespace
}  // namespace textparts::test
