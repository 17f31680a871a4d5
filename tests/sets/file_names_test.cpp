#include "sets/file_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/device_names.hpp"

namespace textparts {
namespace {

struct NameCase {
    std::string name;
    FileNameFault posix;    // under the rules of POSIX systems
    FileNameFault windows;  // under Windows' rules
    std::size_t at = 0;
};

using F = FileNameFault;

const NameCase kNameCases[] = {
    {"x.txt", F::none, F::none},
    {"report 2024.tar.gz", F::none, F::none},
    {"caf\xC3\xA9 \xF0\x9F\x98\x80", F::none, F::none},
    {"...", F::none, F::final_dot_or_space, 2},
    {".hidden", F::none, F::none},
    {"x_", F::none, F::none},
    {"", F::empty, F::empty},
    {".", F::dot, F::dot},
    {"..", F::dot_dot, F::dot_dot},
    {"../x.txt", F::slash, F::slash, 2},
    {"/etc/passwd", F::slash, F::slash, 0},
    {"..\\..\\x.txt", F::backslash, F::backslash, 2},
    {"\\x.txt", F::backslash, F::backslash, 0},
    {"Z:\\x.txt", F::colon, F::colon, 1},
    {"Z:x.txt", F::colon, F::colon, 1},
    {"x.txt:stream", F::colon, F::colon, 5},
    {std::string("a\0b", 3), F::control_byte, F::control_byte, 1},
    {"a\tb", F::control_byte, F::control_byte, 1},
    {"line\nbreak", F::control_byte, F::control_byte, 4},
    {"cr\r", F::control_byte, F::control_byte, 2},
    {"\x1B[2Jx", F::control_byte, F::control_byte, 0},
    {"del\x7F", F::control_byte, F::control_byte, 3},
    {"\x1F", F::control_byte, F::control_byte, 0},
    // The C1 controls are bytes of UTF-8 characters: refusing them would refuse every name
    // beyond ASCII. A message shows them escaped.
    {"\xC2\x9B"
     "x",
     F::none, F::none},
    {" x", F::none, F::none},
    {"x ", F::none, F::final_dot_or_space, 1},
    {"x.", F::none, F::final_dot_or_space, 1},
    {"CON", F::none, F::device},
    {"nul.txt", F::none, F::device},
    {"Com1 .a", F::none, F::device},
    {"lpt9", F::none, F::device},
    {"AUX.tar.gz", F::none, F::device},
    {"prn", F::none, F::device},
    {"COM0", F::none, F::none},
    {"NULL.txt", F::none, F::none},
    {"x.NUL", F::none, F::none},
    // The first fault from the start is the one told.
    {"a:b/c", F::colon, F::colon, 1},
    {"a\x01/c", F::control_byte, F::control_byte, 1},
};

TEST(FileNames, AreRefusedForTheFirstFault) {
    for (const NameCase& c : kNameCases) {
        const FileNameCheck posix = check_file_name(c.name, NameRules::posix);
        EXPECT_EQ(posix.fault, c.posix) << c.name;
        if (c.posix != F::none) {
            EXPECT_EQ(posix.at, c.at) << c.name;
        }
        const FileNameCheck windows = check_file_name(c.name, NameRules::windows);
        EXPECT_EQ(windows.fault, c.windows) << c.name;
        if (c.windows != F::none) {
            EXPECT_EQ(windows.at, c.at) << c.name;
        }
    }
}

// The names the header check on Windows refuses as devices are exactly the ones a name
// check refuses as devices.
TEST(FileNames, RefuseTheDevicesThePlatformRefuses) {
    for (const char* name : {"NUL", "nul.txt", "Con.a_.b", "PRN  .x", "aux", "COM1", "com9.x",
                             "LPT1.a.b", "lpt9 .x", "COM0", "COM10", "LPT", "NULL.txt", "NUL_.txt",
                             "x.NUL", " NUL", "CONIN", ".NUL", "AUX_"}) {
        EXPECT_EQ(check_file_name(name, NameRules::windows).fault == F::device,
                  is_windows_device_name(name))
            << name;
    }
}

struct EscapeCase {
    std::string text;
    std::string shown;
};

const EscapeCase kEscapeCases[] = {
    {"plain name.txt", "plain name.txt"},
    {"..\\x.txt", "..\\x.txt"},
    {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
    {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
    {std::string("nul\0", 4), "nul\\x00"},
    {"del\x7F", "del\\x7F"},
    // C1 controls as UTF-8 (CSI is U+009B), and as lone bytes, which are no UTF-8.
    {"\xC2\x9B"
     "2J",
     "\\xC2\\x9B2J"},
    {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0"},
    {"\x9B"
     "2J",
     "\\x9B2J"},
    // Well-formed UTF-8 stays as it is, up to U+10FFFF.
    {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
     "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
    // Overlong forms, surrogates, beyond U+10FFFF, cut short, a stray continuation byte.
    {"\xC0\xAF", "\\xC0\\xAF"},
    {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"\xE6\x97", "\\xE6\\x97"},
    {"x\xBFy", "x\\xBFy"},
    {"\xE9t\xE9", "\\xE9t\\xE9"},
};

TEST(FileNames, EscapeWhatCouldDriveATerminal) {
    for (const EscapeCase& c : kEscapeCases) {
        EXPECT_EQ(escape_for_terminal(c.text), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace textparts

namespace textparts {
namespace {

std::string times(std::string_view text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

// tparts' set names: the back end's rule, each cut moved back to a UTF-8 character boundary;
// bytes of other encodings, which no lead byte begins, are cut where they fall.
TEST(SetNameAtCharacters, CutsWhereNoCharacterIsSplit) {
    struct Case {
        std::string base;
        std::string name;
        bool shortened;
    };
    const Case cases[] = {
        {"report.txt", "report_txt", false},
        {"no_extension", "no_extension", false},
        {".hidden", ".hidden", false},
        {std::string(35, 'y') + ".bin", std::string(35, 'y') + "_bin", false},
        {std::string(50, 'x') + ".bin", std::string(35, 'x') + "_bin", true},
        {std::string(50, 'x'), std::string(39, 'x'), true},
        {times("\xC3\xA9", 25) + ".pdf", times("\xC3\xA9", 17) + "_pdf", true},
        {times("\xF0\x9F\x98\x80", 12) + ".txt", times("\xF0\x9F\x98\x80", 8) + "_txt", true},
        {"ab" + times("\xE6\x97\xA5", 15), "ab" + times("\xE6\x97\xA5", 12), true},
        {"a." + times("\xC3\xA9", 20), "a_" + times("\xC3\xA9", 18), true},
        // An extension past 15 bytes is not kept: the whole name is cut.
        {times("\xC3\xA9", 19) + "." + std::string(16, 'e'), times("\xC3\xA9", 19) + "_", true},
        // Latin-1 bytes: 0xE9 leads no UTF-8 sequence here, so the cut stays at 35.
        {std::string(50, '\xE9') + ".pdf", std::string(35, '\xE9') + "_pdf", true},
    };
    for (const Case& c : cases) {
        const CutSetName cut = set_name_at_characters(c.base);
        EXPECT_EQ(cut.name.view(), c.name) << c.base;
        EXPECT_EQ(cut.shortened, c.shortened) << c.base;
    }
}

}  // namespace
}  // namespace textparts
