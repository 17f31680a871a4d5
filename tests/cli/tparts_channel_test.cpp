// tparts end to end: parts as channels leave them. Re-encoded as UTF-8 (from Latin-1, or
// through Shift JIS as half-width katakana), with spaces, tabs and non-breaking spaces added,
// lines wrapped and indented, they join, verify and show as the parts they were; a part that
// is neither gets a message naming the likely cause and the fix, and nothing is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/reencoded.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// Bytes of every value in no order, so that the parts hold every part byte.
std::string sample_file() {
    std::string bytes(100000, '\0');
    std::uint32_t state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Lines of 60 bytes as a mail client quotes them: indented, with spaces, a tab and a
// non-breaking space (0xA0, as Latin-1 stores it) behind, and CR LF.
std::string wrapped(const std::string& part) {
    std::string text;
    for (std::size_t at = 0; at < part.size(); at += 60) {
        text += (at / 60) % 2 == 0 ? "    " : "\t";
        text += part.substr(at, 60);
        text += "  \t\xA0\r\n";
    }
    return text;
}

std::string part_name(int number) {
    return "data_bin0" + std::to_string(number) + ".txt";
}

constexpr int kParts = 5;
const std::string kAllUtf8 =
    "tparts: data_bin00.txt to data_bin04.txt: read as UTF-8 text, each character as the part "
    "byte it stands for\n";
const std::string kMatches = "tparts: data.bin: matches data_bin.sha256\n";

struct ChannelCase {
    const char* name;
    // What the channel did to part `number`.
    std::function<std::string(int number, const std::string& part)> channel;
    std::string said;  // what join says before the checksum's line
};

void PrintTo(const ChannelCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelSet : public ::testing::Test {
  protected:
    // data.bin split into five parts and its checksum file, data.bin gone, and the parts as
    // the channel left them.
    void make_set(const std::function<std::string(int, const std::string&)>& channel) {
        write_file("data.bin", kFile);
        const TpartsRun split = run_tparts({"split", "-s", "0", "data.bin"});
        ASSERT_EQ(split.exit_code, 0) << split.err;
        fs::remove("data.bin");
        ASSERT_EQ(list_files().size(), kParts + 1u);
        for (int number = 0; number < kParts; ++number) {
            const std::string part = read_file(part_name(number));
            originals_.push_back(part);
            write_file(part_name(number), channel(number, part));
            changed_.push_back(read_file(part_name(number)));
        }
    }
    // The part files as the channel left them, and the checksum file, untouched.
    void expect_parts_unchanged() const {
        for (int number = 0; number < kParts; ++number) {
            EXPECT_EQ(read_file(part_name(number)), changed_[static_cast<std::size_t>(number)])
                << number;
        }
    }
    Files set_files() const {
        Files files{"data_bin.sha256"};
        for (int number = 0; number < kParts; ++number) files.push_back(part_name(number));
        return files;
    }

    const std::string kFile = sample_file();
    std::vector<std::string> originals_;
    std::vector<std::string> changed_;
    ScratchDir dir_;
};

Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

class ChannelParts : public ChannelSet, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelParts, JoinVerifyAndInfoReadThePartsTheyWere) {
    make_set(GetParam().channel);
    const TpartsRun join = run_tparts({"join", "data_bin00.txt"});
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, GetParam().said + kMatches);
    EXPECT_EQ(read_file("data.bin"), kFile);
    Files expected = set_files();
    expected.push_back("data.bin");
    EXPECT_EQ(sorted(list_files()), sorted(expected));
    expect_parts_unchanged();
    fs::remove("data.bin");

    const TpartsRun verify = run_tparts({"verify", "data_bin03.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out,
              "data_bin00.txt: sound, 5 parts, 100000 bytes, matches data_bin.sha256\n");
    EXPECT_EQ(verify.err, GetParam().said);

    const TpartsRun info = run_tparts({"info", "."});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("parts: 5\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("rebuilt size: 100000\n"), std::string::npos) << info.out;
    // Found in the current directory through the first part's header, and named as ls names
    // them.
    EXPECT_EQ(info.err, GetParam().said);

    // -q leaves the news out; the results stay.
    const TpartsRun quiet = run_tparts({"join", "-q", "--stdout", "data_bin00.txt"});
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, kFile);
    EXPECT_EQ(sorted(list_files()), sorted(set_files()));
    expect_parts_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelParts,
    ::testing::Values(
        ChannelCase{"utf8_from_latin1",
                    [](int, const std::string& part) { return latin1_to_utf8(part); }, kAllUtf8},
        ChannelCase{"utf8_from_shift_jis",
                    [](int, const std::string& part) { return katakana_to_utf8(part); }, kAllUtf8},
        ChannelCase{"two_parts_utf8",
                    [](int number, const std::string& part) {
                        return number >= 3 ? latin1_to_utf8(part) : part;
                    },
                    "tparts: data_bin03.txt, data_bin04.txt: read as UTF-8 text, each "
                    "character as the part byte it stands for\n"},
        ChannelCase{"one_part_of_each",
                    [](int number, const std::string& part) {
                        if (number == 1) return latin1_to_utf8(part);
                        if (number == 3) return katakana_to_utf8(part);
                        return part;
                    },
                    "tparts: data_bin01.txt, data_bin03.txt: read as UTF-8 text, each "
                    "character as the part byte it stands for\n"},
        ChannelCase{"wrapped_with_blanks",
                    [](int, const std::string& part) { return wrapped(part); }, ""},
        ChannelCase{"wrapped_with_blanks_as_utf8",
                    [](int, const std::string& part) { return latin1_to_utf8(wrapped(part)); },
                    kAllUtf8},
        ChannelCase{"blanks_before_the_header_and_behind_the_end_mark",
                    [](int number, const std::string& part) {
                        return (number == 0 ? " \t\xA0" : "") + part + " \t\xA0 \n";
                    },
                    ""}),
    [](const auto& test) { return std::string(test.param.name); });

struct RefusedCase {
    const char* name;
    int part;
    // The part as the channel left it, and the offset of the byte the message names.
    std::function<std::string(const std::string& part, std::size_t& offset)> channel;
    std::string said;  // with OFFSET for that offset
};

// The place of the first line at or after `at` in wrapped text: a character boundary.
std::size_t line_after(const std::string& text, std::size_t at) {
    return text.find("\r\n", at) + 2;
}

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedChannelParts : public ChannelSet, public ::testing::WithParamInterface<RefusedCase> {};

// A part that is neither as it stands nor UTF-8 of part bytes: the message names the byte,
// where it stands in the file, the likely cause and the fix; nothing is written.
TEST_P(RefusedChannelParts, NameTheByteTheCauseAndTheFix) {
    const RefusedCase& c = GetParam();
    std::size_t offset = 0;
    make_set([&c, &offset](int number, const std::string& part) {
        return number == c.part ? c.channel(part, offset) : part;
    });
    std::string said = c.said;
    if (const std::size_t at = said.find("OFFSET"); at != std::string::npos) {
        said.replace(at, 6, std::to_string(offset));
    }
    for (const char* command : {"join", "verify"}) {
        SCOPED_TRACE(command);
        const TpartsRun run = run_tparts({command, "data_bin00.txt"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, said);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(sorted(list_files()), sorted(set_files()));
        expect_parts_unchanged();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RefusedChannelParts,
    ::testing::Values(
        // A Windows code page's quotation mark in a part as it stands.
        RefusedCase{"byte_of_another_character_set", 2,
                    [](const std::string& part, std::size_t& offset) {
                        offset = 100;
                        return part.substr(0, 100) + "\x95" + part.substr(100);
                    },
                    "tparts: data_bin02.txt: holds 0x95 at offset OFFSET, a byte no part may "
                    "hold; it looks like a part saved in another character set: save it again "
                    "as Latin-1 or as UTF-8\n"},
        // The offset counts the bytes of the file, blanks and UTF-8 included.
        RefusedCase{"byte_as_it_stands_in_utf8", 1,
                    [](const std::string& part, std::size_t& offset) {
                        const std::string text = latin1_to_utf8(wrapped(part));
                        offset = line_after(text, 2000);
                        return text.substr(0, offset) + "\xA5" + text.substr(offset);
                    },
                    "tparts: data_bin01.txt: holds 0xA5 at offset OFFSET, which no part read as "
                    "UTF-8 text may hold there; it looks like a part saved in another "
                    "character set: save it again as Latin-1 or as UTF-8\n"},
        // A euro sign: named at its last byte, where it stops being a part byte's character.
        RefusedCase{"character_no_part_byte_stands_for", 4,
                    [](const std::string& part, std::size_t& offset) {
                        const std::string text = latin1_to_utf8(wrapped(part));
                        const std::size_t at = line_after(text, 1000);
                        offset = at + 2;
                        return text.substr(0, at) + "\xE2\x82\xAC" + text.substr(at);
                    },
                    "tparts: data_bin04.txt: holds 0xAC at offset OFFSET, which no part read as "
                    "UTF-8 text may hold there; it looks like a part saved in another "
                    "character set: save it again as Latin-1 or as UTF-8\n"},
        // A byte that begins a UTF-8 character whose next byte ends it, before anything has
        // decided the reading: no UTF-8 either, so the part is read as it stands and the
        // check names the byte in its own words.
        RefusedCase{"set_code_byte_no_set_code_holds", 0,
                    [](std::string part, std::size_t&) {
                        part[5] = '\xD9';
                        part[6] = '0';
                        return part;
                    },
                    "tparts: data_bin00.txt: the set code in the header holds \\xD9, which a set "
                    "code may not hold\n"},
        RefusedCase{"set_code_byte_that_begins_three", 0,
                    [](std::string part, std::size_t&) {
                        part[5] = '\xE0';
                        part[6] = '0';
                        return part;
                    },
                    "tparts: data_bin00.txt: the set code in the header holds \\xE0, which a set "
                    "code may not hold\n"},
        RefusedCase{"body_byte_that_begins_three", 3,
                    [](const std::string& part, std::size_t& offset) {
                        offset = 0;
                        return "\xE0"
                               "0" +
                               part;
                    },
                    "tparts: data_bin03.txt: holds 0xE0 at offset OFFSET, a byte no part may "
                    "hold; it looks like a part saved in another character set: save it again "
                    "as Latin-1 or as UTF-8\n"}),
    [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// The parts as iconv re-encodes them: the same bytes as the channels of the table above.
TEST(ChannelIconv, PartsReEncodedByIconvJoin) {
    const ScratchDir dir;
    if (std::system("iconv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv";
    const std::string file = sample_file();
    write_file("data.bin", file);
    ASSERT_EQ(run_tparts({"split", "-s", "0", "data.bin"}).exit_code, 0);
    fs::remove("data.bin");
    for (const auto& [from, encode] :
         {std::pair<std::string, std::string (*)(const std::string&)>{"latin1", latin1_to_utf8},
          std::pair<std::string, std::string (*)(const std::string&)>{"cp932", katakana_to_utf8}}) {
        SCOPED_TRACE(from);
        fs::create_directory(from);
        for (int number = 0; number < kParts; ++number) {
            const std::string command = "iconv -f " + from + " -t utf-8 " + part_name(number) +
                                        " > " + from + "/" + part_name(number);
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(read_file(from + "/" + part_name(number)),
                      encode(read_file(part_name(number))));
        }
        const TpartsRun join = run_tparts({"join", "--stdout", from + "/data_bin00.txt"});
        EXPECT_EQ(join.exit_code, 0) << join.err;
        EXPECT_EQ(join.out, file);
    }
}
#endif

}  // namespace
}  // namespace textparts::test
