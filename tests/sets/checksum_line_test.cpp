#include "sets/checksum_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace textparts {
namespace {

// SHA-256 of "hi\n", as sha256sum prints it and in capitals.
const std::string kHex = "98ea6e4f216f2fb4b69fff9b3a44842c38686ca685f3f55dc48c5d3fb1107be4";
const std::string kUpper = "98EA6E4F216F2FB4B69FFF9B3A44842C38686CA685F3F55DC48C5D3FB1107BE4";

struct AcceptCase {
    std::string text;
    std::string file_name;
    bool binary = false;
    std::size_t line_number = 1;
};

// Each of these `sha256sum -c` (GNU coreutils 9.1) accepts, for the file named.
const AcceptCase kAccepted[] = {
    {kHex + "  a.txt\n", "a.txt"},
    {kHex + "  a.txt", "a.txt"},
    {kUpper + "  a.txt\n", "a.txt"},
    {kHex + " *a.txt\n", "a.txt", true},
    {kUpper + " *a.txt\r\n", "a.txt", true},
    {kHex + "  a.txt\r\n", "a.txt"},
    {kHex + "  a.txt\r", "a.txt"},
    {kHex + "  a.txt\n\n\r\n", "a.txt"},
    // The CR of CR LF goes, no other.
    {kHex + "  a.txt\r\r\n", "a.txt\r"},
    {"# made by hand\n\n" + kHex + "  a.txt\n# done\n", "a.txt", false, 3},
    {"  \t" + kHex + "  a.txt\n", "a.txt"},
    {kHex + "\t a.txt\n", "a.txt"},
    // One blank and the name (BSD's `sha256 -r`).
    {kHex + " a.txt\n", "a.txt"},
    {kHex + " *\n", "*"},
    // Every byte after the mark is the name's, spaces included.
    {kHex + "   spaced .txt \n", " spaced .txt "},
    {kHex + "  *star\n", "*star"},
    // Without the leading backslash a backslash is itself.
    {kHex + "  ..\\x.txt\n", "..\\x.txt"},
    {"\\" + kHex + "  a\\\\b\n", "a\\b"},
    {"\\" + kHex + "  n\\nl\\rcr\n", "n\nl\rcr"},
    {"\\" + kHex + "  plain\n", "plain"},
    // Tagged, as `sha256sum --tag` and BSD's `sha256` write it.
    {"SHA256 (a.txt) = " + kHex + "\n", "a.txt"},
    {"SHA256 (a.txt) = " + kUpper + "\n", "a.txt"},
    {"SHA256(a.txt)=" + kHex + "\n", "a.txt"},
    {"SHA256 (a.txt)\t=\t" + kHex, "a.txt"},
    {"SHA256 (f(1).txt) = " + kHex + "\n", "f(1).txt"},
    {"\\SHA256 (a\\\\.txt) = " + kHex + "\n", "a\\.txt"},
    {" SHA256 (a.txt) = " + kHex + "\n", "a.txt"},
};

TEST(ChecksumLines, TakeWhatSha256sumTakes) {
    for (const AcceptCase& c : kAccepted) {
        const ChecksumFileReading reading = parse_checksum_file(c.text);
        EXPECT_EQ(reading.fault, ChecksumFileFault::none) << c.text;
        EXPECT_EQ(reading.line.hex_digest, kHex) << c.text;
        EXPECT_EQ(reading.line.file_name, c.file_name) << c.text;
        EXPECT_EQ(reading.binary, c.binary) << c.text;
        EXPECT_EQ(reading.line_number, c.line_number) << c.text;
    }
}

struct RefuseCase {
    std::string text;
    ChecksumFileFault fault;
    std::size_t line_number;
};

using F = ChecksumFileFault;

const RefuseCase kRefused[] = {
    {"", F::no_line, 0},
    {"\n\r\n# nothing here\n", F::no_line, 0},
    {"hello\n", F::not_a_line, 1},
    {"   \n", F::not_a_line, 1},
    {kHex + "\n", F::not_a_line, 1},
    {kHex + " \n", F::not_a_line, 1},
    {kHex + "x  a.txt\n", F::not_a_line, 1},
    {kHex.substr(0, 63) + "g  a.txt\n", F::not_a_line, 1},
    {"# one\n" + kHex + "-  a.txt\n", F::not_a_line, 2},
    // Escapes sha256sum knows nothing of, and a name ending in a lone backslash.
    {"\\" + kHex + "  a\\tb\n", F::not_a_line, 1},
    {"\\" + kHex + "  a\\\n", F::not_a_line, 1},
    {"\\" + kHex + "  a" + std::string(1, '\0') + "b\n", F::not_a_line, 1},
    // Digests of other lengths: MD5, SHA-1, SHA-512.
    {std::string(32, 'a') + "  a.txt\n", F::other_digest, 1},
    {std::string(40, 'a') + "  a.txt\n", F::other_digest, 1},
    {std::string(128, 'a') + "  a.txt\n", F::other_digest, 1},
    {kHex + "0  a.txt\n", F::other_digest, 1},
    {"SHA256 (a.txt) = " + std::string(40, 'a') + "\n", F::other_digest, 1},
    {"SHA256  (a.txt) = " + kHex + "\n", F::not_a_line, 1},
    {"SHA256 a.txt = " + kHex + "\n", F::not_a_line, 1},
    {"SHA256 (a.txt = " + kHex + "\n", F::not_a_line, 1},
    {"SHA256 (a.txt) " + kHex + "\n", F::not_a_line, 1},
    {"SHA256 (a.txt) = " + kHex + " \n", F::not_a_line, 1},
    {"SHA256 () = " + kHex + "\n", F::not_a_line, 1},
    {"sha256 (a.txt) = " + kHex + "\n", F::not_a_line, 1},
    // Which of two files the set rebuilds can't be told, even when both lines agree.
    {kHex + "  a.txt\n" + kHex + "  b.txt\n", F::more_than_one_line, 2},
    {kHex + "  a.txt\n" + kHex + "  a.txt\n", F::more_than_one_line, 2},
    {kHex + "  a.txt\n\n# and\nSHA256 (b) = " + kHex + "\n", F::more_than_one_line, 4},
    {kHex + "  a.txt\njunk\n", F::more_than_one_line, 2},
};

TEST(ChecksumLines, RefuseWhatIsNotOneChecksumLine) {
    for (const RefuseCase& c : kRefused) {
        const ChecksumFileReading reading = parse_checksum_file(c.text);
        EXPECT_EQ(reading.fault, c.fault) << c.text;
        EXPECT_EQ(reading.line_number, c.line_number) << c.text;
    }
}

// The lines sha256sum writes (coreutils 9.1), the escaped ones included, and read back.
TEST(ChecksumLines, AreWrittenAsSha256sumWritesThemAndReadBack) {
    const std::string digest = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";
    const std::pair<std::string, std::string> lines[] = {
        {"a.txt", digest + "  a.txt\n"},        {"sp ", digest + "  sp \n"},
        {"a\\b", "\\" + digest + "  a\\\\b\n"}, {"n\nl", "\\" + digest + "  n\\nl\n"},
        {"c\rr", "\\" + digest + "  c\\rr\n"},  {"*star", digest + "  *star\n"},
    };
    for (const auto& [name, line] : lines) {
        EXPECT_EQ(format_checksum_line({digest, name}), line) << name;
        const ChecksumFileReading reading = parse_checksum_file(line);
        EXPECT_EQ(reading.fault, F::none) << line;
        EXPECT_EQ(reading.line.hex_digest, digest) << line;
        EXPECT_EQ(reading.line.file_name, name) << line;
    }
}

}  // namespace
}  // namespace textparts
