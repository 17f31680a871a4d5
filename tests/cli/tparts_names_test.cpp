// The names tparts takes from a set's header, a checksum file and --name: it writes a file
// only under a bare file name in the directory meant, and shows a name from a file only
// with what could drive a terminal escaped. Checksum files are read as sha256sum reads them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sha256.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

#ifdef _WIN32
// A constant rather than #ifdef in each test, so the branches for both systems are compiled
// everywhere and a mistake in one shows up on the other.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The digest as hex text, as a checksum line holds it. ChecksumForms takes this result as the
// lower-case form and passes it through upper_case for the other.
std::string sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return platform::to_hex(hash.finish());
}

std::string upper_case(std::string text) {
    for (char& c : text) {
        // Only a to f are touched, the letters a hex digest can hold: "3fa0" becomes "3FA0".
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Offers two ways to get a set: make_set for names that come from a checksum file, and
// make_set_named for names that come from the part's header. Tests of split's own names call
// neither.
class TpartsNames : public ::testing::Test {
  protected:
    // a.bin split into a_bin00.txt with its checksum file, and a.bin gone.
    void make_set() {
        // The same 5000 bytes that the tests compare a joined file with; the number is also in
        // verify's expected line.
        write_file("a.bin", bytes_);
        const TpartsRun split = run_tparts({"split", "--checksum", "a.bin"});
        ASSERT_EQ(split.exit_code, 0) << split.err;
        fs::remove("a.bin");
        // Pins the starting point that later listings repeat. The names stand in byte order, '.'
        // before '0', and the listing is compared without sorting.
        ASSERT_EQ(list_files(), (Files{"a_bin.sha256", "a_bin00.txt"}));
    }
    // A set of the parts abcdefg_h00.txt ... whose header names it `set_name` instead (of
    // nine bytes, as long as "abcdefg_h").
    void make_set_named(const std::string& set_name) {
        // The new name is written over the old one in place; with another length, everything after
        // it in the part would move.
        ASSERT_EQ(set_name.size(), 9u);
        write_file("abcdefg.h", bytes_);
        // No checksum file: its name would stand in for the header's.
        ASSERT_EQ(run_tparts({"split", "--no-checksum", "abcdefg.h"}).exit_code, 0);
        fs::remove("abcdefg.h");
        std::string part = read_file("abcdefg_h00.txt");
        // Makes sure the name really lies at offset 9 before it is overwritten. Should the
        // header's layout change, the helper stops here instead of damaging some other field.
        ASSERT_EQ(part.substr(9, 9), "abcdefg_h");
        part.replace(9, 9, set_name);
        write_file("abcdefg_h00.txt", part);
    }

    const std::string bytes_ = random_bytes(5000, 19);
    ScratchDir dir_;
};

// ---- names from a checksum file --------------------------------------------------------

struct RefusedName {
    // Becomes the last piece of the test's name, so letters, digits and underscores only, and no
    // label twice.
    std::string label;
    std::string name;    // as the checksum line holds it
    std::string shown;   // as the message shows it
    std::string reason;  // what follows "which"
};
void PrintTo(const RefusedName& c, std::ostream* out) {
    *out << c.label;
}

// Each leads out of the output directory, into a stream or a device, or into the terminal.
// The output directory is w/v, so that "../../x" would land in the test's own directory;
// the names of drives and roots lead into it too (DRIVE and HERE stand for the drive and
// the rest of its path, which are known only once the test runs there), so that a tparts
// that wrote there is caught without writing anywhere else. A name shown as it is has no
// `shown`.
std::vector<RefusedName> refused_names() {
    // Where a name has two faults, the reason expected is that of the first in the text: the title
    // escape is refused for 0x1B, not for the later 0x07. That string is written as two literals
    // because "\x07b" would be read as one hex escape, taking the b as a digit.
    std::vector<RefusedName> names = {
        {"parent", "../../x.txt", "", "holds a slash"},
        {"below", "sub/x.txt", "", "holds a slash"},
        {"dot_dot", "..", "", "names the directory above"},
        {"dot", ".", "", "names the directory itself"},
        {"backslashes", "..\\..\\x.txt", "", "holds a backslash"},
        {"stream", "x.txt:stream", "", "holds a colon"},
        {"title_escape",
         "a\x1B]0;owned\x07"
         "b",
         "a\\x1B]0;owned\\x07b", "holds the control byte 0x1B"},
        {"tab", "tab\tname", "tab\\x09name", "holds the control byte 0x09"},
        {"delete", "x\x7F", "x\\x7F", "holds the control byte 0x7F"},
    };
    if (kWindows) {
        names.push_back({"drive_path", "DRIVE\\HERE\\outside.txt", "", "holds a colon"});
        // With the drive filled in this reads like "C:outside.txt", which Windows resolves against
        // the current directory of that drive, so it leads somewhere although it holds no
        // separator.
        names.push_back({"drive_relative", "DRIVEoutside.txt", "", "holds a colon"});
        names.push_back({"root", "\\HERE\\outside.txt", "", "holds a backslash"});
        names.push_back({"device", "CON", "", "is a device name on Windows"});
        names.push_back({"device_with_extension", "nul.txt", "", "is a device name on Windows"});
        // Mixed case, and a blank before the extension: the comparison with device names must
        // ignore both.
        names.push_back({"numbered_device", "Com1 .bin", "", "is a device name on Windows"});
        names.push_back({"final_dot", "x.txt.", "", "ends in a dot (Windows drops it)"});
        names.push_back({"final_space", "x.txt ", "", "ends in a space (Windows drops it)"});
    } else {
        // A colon and a backslash are ordinary characters in file names here, yet they are refused
        // as on Windows. The first name holds both and is refused for the colon, which comes
        // first.
        names.push_back({"drive_path", "Z:\\x.txt", "", "holds a colon"});
        names.push_back({"drive_relative", "Z:x.txt", "", "holds a colon"});
        names.push_back({"root", "\\x.txt", "", "holds a backslash"});
    }
    return names;
}

class ChecksumNames : public TpartsNames, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(ChecksumNames, AreRefusedByJoinAndVerify) {
    const RefusedName& c = GetParam();
    // A copy, since the parameter is const and the marks are filled in below.
    std::string name = c.name;
    const fs::path here = fs::current_path();
    // In C:\tmp\t, "DRIVE" becomes "C:" and "HERE" becomes "tmp\t", so "DRIVE\HERE\outside.txt"
    // turns into C:\tmp\t\outside.txt. Names without a mark pass through unchanged.
    for (const auto& [mark, text] : {std::pair{"DRIVE", here.root_name().string()},
                                     std::pair{"HERE", here.relative_path().string()}}) {
        if (const std::size_t at = name.find(mark); at != std::string::npos) {
            name.replace(at, std::string_view(mark).size(), text);
        }
    }
    make_set();
    // The digest stays the right one, so the name alone can be the reason for the refusal.
    write_file("a_bin.sha256", sha256_of(bytes_) + "  " + name + "\n");
    fs::create_directories("w/v");
    // Built after the marks are filled in, because a name without a `shown` of its own is expected
    // in the message just as it was written to the file.
    const std::string message = "tparts: a_bin.sha256: names the file '" +
                                (c.shown.empty() ? name : c.shown) + "', which " + c.reason + "\n";
    // Both ways, since -f is about replacing files that exist and must not lift the refusal of a
    // name.
    for (const bool force : {false, true}) {
        std::vector<std::string> arguments = {"join", "-o", "w/v", "a_bin00.txt"};
        // Goes in right after "join", ahead of "-o", so that it doesn't part that option from its
        // value.
        if (force) arguments.insert(arguments.begin() + 1, "-f");
        const TpartsRun join = run_tparts(arguments);
        EXPECT_EQ(join.exit_code, 1);
        EXPECT_EQ(join.err, message);
        // The directory w exists by now but is not expected here: the listing is of files.
        EXPECT_EQ(list_files(), (Files{"a_bin.sha256", "a_bin00.txt"}));
        EXPECT_TRUE(fs::is_empty("w/v"));
    }
    // verify writes no file, but it must refuse the name with the same words, so that a set it
    // passes is not one that join then turns down.
    const TpartsRun verify = run_tparts({"verify", "a_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err, message);
    EXPECT_EQ(verify.out, "");
}

// The list is built when the tests are registered, before a fixture exists; that is why it can't
// hold the paths of the test's directory.
INSTANTIATE_TEST_SUITE_P(Names, ChecksumNames, ::testing::ValuesIn(refused_names()),
                         [](const ::testing::TestParamInfo<RefusedName>& c) {
                             return c.param.label;
                         });

// Device names and a final dot are Windows matters: elsewhere these are names like any other.
TEST_F(TpartsNames, DeviceNamesAreFilesElsewhere) {
    if (kWindows) GTEST_SKIP() << "Windows takes these for devices";
    make_set();
    for (const std::string name : {"CON", "nul.txt", "x.txt."}) {
        // Written anew in each turn with the right digest, so the three names are tried on one and
        // the same set.
        write_file("a_bin.sha256", sha256_of(bytes_) + "  " + name + "\n");
        const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
        ASSERT_EQ(join.exit_code, 0) << join.err;
        EXPECT_EQ(join.err, "tparts: " + name + ": matches a_bin.sha256\n");
        EXPECT_TRUE(read_file(name) == bytes_);
        // Leaves the set alone in the directory for the next name.
        fs::remove(name);
    }
}

// ---- names from a set's header ---------------------------------------------------------

TEST_F(TpartsNames, AHeaderNameWithAControlByteIsNotWrittenNorShownRaw) {
    // Nine bytes: a, b, the escape byte, "[2J_hx". As no checksum file gives a name, join makes
    // one from this, with a dot after the underscore.
    make_set_named("ab\x1B[2J_hx");
    const Files set = list_files();
    const TpartsRun join = run_tparts({"join", "abcdefg_h00.txt"});
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_EQ(join.err,
              "tparts: abcdefg_h00.txt: the set's name gives the file name 'ab\\x1B[2J_.hx', "
              "which holds the control byte 0x1B (--output names another)\n");
    // Neither the refused name nor a temporary file may be left in the directory.
    EXPECT_EQ(list_files(), set);

    // info only shows the name, so it succeeds where join refuses; what matters is that both lines
    // that hold the name are escaped.
    const TpartsRun info = run_tparts({"info", "abcdefg_h00.txt"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("\nset name: ab\\x1B[2J_hx\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\njoins to: ab\\x1B[2J_.hx\n"), std::string::npos) << info.out;
    // A search of the whole output, which also covers lines that the two checks above don't look
    // at.
    EXPECT_EQ(info.out.find('\x1B'), std::string::npos) << info.out;

    // The name is not used where the output is named.
    const TpartsRun named = run_tparts({"join", "--output", "back.bin", "abcdefg_h00.txt"});
    // A refusal that came from the header alone would block this too; the name has to be judged
    // only when it is about to be used.
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_TRUE(read_file("back.bin") == bytes_);
}

TEST_F(TpartsNames, AHeaderNameOfADeviceIsRefusedOnWindows) {
    // Nine bytes again. Join makes nul.abc_.t of it, and on Windows it is the part before the
    // first dot, "nul", that makes a device of the name.
    make_set_named("nul.abc_t");
    const Files set = list_files();
    const TpartsRun join = run_tparts({"join", "abcdefg_h00.txt"});
    if (kWindows) {
        EXPECT_EQ(join.exit_code, 1);
        EXPECT_EQ(join.err,
                  "tparts: abcdefg_h00.txt: the set's name gives the file name 'nul.abc_.t', "
                  "which is a device name on Windows (--output names another)\n");
        EXPECT_EQ(list_files(), set);
    } else {
        ASSERT_EQ(join.exit_code, 0) << join.err;
        // On other systems the file is written under that very name, with its bytes intact.
        EXPECT_TRUE(read_file("nul.abc_.t") == bytes_);
    }
}

// ---- names for a split -----------------------------------------------------------------

struct NameOption {
    // The label goes into the test's name; `name` is the value given to --name, and `message` is
    // what follows "tparts: --name: " on standard error.
    std::string label;
    std::string name;
    std::string message;  // the whole of standard error
};
void PrintTo(const NameOption& c, std::ostream* out) {
    *out << c.label;
}

// The reasons match those for checksum names, but the sentence is another: the name is quoted
// first and the reason follows "it".
std::vector<NameOption> refused_name_options() {
    std::vector<NameOption> options = {
        {"tab", "a\tb.bin", "'a\\x09b.bin' is not a file name: it holds the control byte 0x09"},
        {"line_break", "a\nb", "'a\\x0Ab' is not a file name: it holds the control byte 0x0A"},
        {"backslash", "..\\x.bin", "'..\\x.bin' is not a file name: it holds a backslash"},
        {"colon", "x.bin:s", "'x.bin:s' is not a file name: it holds a colon"},
        {"slash", "../x.bin", "'../x.bin' is not a file name: it holds a slash"},
        {"dot_dot", "..", "'..' is not a file name: it names the directory above"},
    };
    if (kWindows) {
        options.push_back(
            {"device", "CON", "'CON' is not a file name: it is a device name on Windows"});
        options.push_back({"device_with_extension", "lpt1.bin",
                           "'lpt1.bin' is not a file name: it is a device name on Windows"});
    }
    return options;
}

class NameOptions : public TpartsNames, public ::testing::WithParamInterface<NameOption> {};

TEST_P(NameOptions, AreRefusedBeforeAnythingIsWritten) {
    // "-" stands for the input, so there is no file name to fall back on and --name is the only
    // source of one.
    const TpartsRun run = run_tparts({"split", "--name", GetParam().name, "-"}, bytes_);
    // 2, a usage error, because the name was typed on the command line; a bad name found inside a
    // file gives 1.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tparts: --name: " + GetParam().message + "\n");
    // An empty listing: the name must be judged before the first part file is opened.
    EXPECT_EQ(list_files(), Files{});
}

INSTANTIATE_TEST_SUITE_P(Names, NameOptions, ::testing::ValuesIn(refused_name_options()),
                         [](const ::testing::TestParamInfo<NameOption>& c) {
                             return c.param.label;
                         });

// A file whose own name holds a control byte: its set would rebuild it under that name.
TEST_F(TpartsNames, AFileNamedWithAControlByteIsNotSplit) {
    if (kWindows) GTEST_SKIP() << "Windows file names hold no control bytes";
    // The escape byte ends the hex escape at "[", which is no hex digit, so one literal is enough.
    const std::string name = "e\x1B[2Jx.bin";
    write_file(name, bytes_);
    const TpartsRun run = run_tparts({"split", "--checksum", name});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "tparts: e\\x1B[2Jx.bin: the set would rebuild a file named 'e\\x1B[2Jx.bin', "
              "which holds the control byte 0x1B\n");
    // The source is still there and has no part or checksum file beside it, not even an unfinished
    // one.
    EXPECT_EQ(list_files(), Files{name});
}

// ---- checksum lines as sha256sum reads them --------------------------------------------

struct ChecksumForm {
    // Used as the test's name. In `line`, "HEX" stands for the digest in upper case and "hex" for
    // the same digest in lower case.
    std::string label;
    std::string line;  // with HEX for the digest
};
void PrintTo(const ChecksumForm& c, std::ostream* out) {
    *out << c.label;
}

// Each names a.bin and holds the right digest, so the forms differ in layout alone: the case of
// the digits, one blank or two, the binary star, the line end, the tagged form, the leading
// backslash, and comments or blank lines around the line.
const ChecksumForm kAcceptedForms[] = {
    {"upper_case", "HEX  a.bin\n"},
    {"binary_mode", "hex *a.bin\n"},
    {"binary_mode_upper_case", "HEX *a.bin\n"},
    {"crlf", "hex  a.bin\r\n"},
    {"no_line_end", "hex  a.bin"},
    {"tagged", "SHA256 (a.bin) = hex\n"},
    {"tagged_upper_case", "SHA256 (a.bin) = HEX\n"},
    {"one_blank", "hex a.bin\n"},
    {"escaped_tagged", "\\SHA256 (a.bin) = hex\n"},
    {"comments_and_blank_lines", "# the checksum of a.bin\n\nhex  a.bin\n\n"},
};

class ChecksumForms : public TpartsNames, public ::testing::WithParamInterface<ChecksumForm> {};

TEST_P(ChecksumForms, AreTakenByJoinAndVerify) {
    make_set();
    std::string line = GetParam().line;
    const std::string hex = sha256_of(bytes_);
    // A line holds one of the two marks, each three characters long. The order does no harm: a
    // digest put in for "HEX" has no h or x in it, so the search for "hex" can't hit it.
    for (const auto& [mark, digest] : {std::pair{"HEX", upper_case(hex)}, std::pair{"hex", hex}}) {
        if (const std::size_t at = line.find(mark); at != std::string::npos) {
            line.replace(at, 3, digest);
        }
    }
    write_file("a_bin.sha256", line);
    const TpartsRun verify = run_tparts({"verify", "a_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    // Run before join, while a.bin does not exist, so the result comes from the parts and the
    // checksum line alone.
    EXPECT_EQ(verify.out, "a_bin00.txt: sound, 1 part, 5000 bytes, matches a_bin.sha256\n");
    const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, "tparts: a.bin: matches a_bin.sha256\n");
    EXPECT_TRUE(read_file("a.bin") == bytes_);
    // The name a.bin came out of the line whatever its form; without it the set name a_bin would
    // have given a_.bin.
    EXPECT_EQ(list_files(), (Files{"a.bin", "a_bin.sha256", "a_bin00.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, ChecksumForms, ::testing::ValuesIn(kAcceptedForms),
                         [](const ::testing::TestParamInfo<ChecksumForm>& c) {
                             return c.param.label;
                         });

// `reason` is what follows the checksum file's name in the message, up to the line end.
struct RefusedFile {
    std::string label;
    std::string text;  // with HEX for the digest
    std::string reason;
};
void PrintTo(const RefusedFile& c, std::ostream* out) {
    *out << c.label;
}

const RefusedFile kRefusedFiles[] = {
    {"two_lines", "HEX  a.bin\nHEX  b.bin\n",
     "holds more than one checksum line (line 2 is another), so which file the set rebuilds "
     "can't be told"},
    {"line_after", "HEX  a.bin\njunk\n",
     "holds more than one checksum line (line 2 is another), so which file the set rebuilds "
     "can't be told"},
    {"sha1", "da39a3ee5e6b4b0d3255bfef95601890afd80709  a.bin\n",
     "is not a SHA-256 checksum file: line 1 holds a digest of another length than SHA-256's "
     "64 hex digits"},
    {"not_a_line", "# made by hand\nHEX-a.bin\n",
     "is not in the sha256sum format: line 2 is no checksum line"},
    {"unknown_escape", "\\HEX  a\\t.bin\n",
     "is not in the sha256sum format: line 1 is no checksum line"},
    {"empty", "", "holds no checksum line"},
};

class ChecksumFiles : public TpartsNames, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(ChecksumFiles, ThatAreNotOneChecksumLineAreRefused) {
    make_set();
    std::string text = GetParam().text;
    // Searches from the start again after each replacement. That ends, as a digest holds neither H
    // nor X; two_lines goes round twice, and the empty file not at all.
    for (std::size_t at = text.find("HEX"); at != std::string::npos; at = text.find("HEX")) {
        text.replace(at, 3, sha256_of(bytes_));
    }
    write_file("a_bin.sha256", text);
    const std::string message = "tparts: a_bin.sha256: " + GetParam().reason + "\n";
    const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_EQ(join.err, message);
    const TpartsRun verify = run_tparts({"verify", "a_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err, message);
    // After both commands: the set is sound, yet without a usable checksum line join must not fall
    // back on a name made from the set's.
    EXPECT_EQ(list_files(), (Files{"a_bin.sha256", "a_bin00.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Files, ChecksumFiles, ::testing::ValuesIn(kRefusedFiles),
                         [](const ::testing::TestParamInfo<RefusedFile>& c) {
                             return c.param.label;
                         });

// The lines the real sha256sum writes, in each of its forms, and the other way round: what
// tparts writes, sha256sum checks.
TEST_F(TpartsNames, Sha256sumsOwnLinesAreTaken) {
    // The Windows test comes first, so the shell command, which relies on /dev/null, is not run
    // there.
    if (kWindows || std::system("sha256sum --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no sha256sum here";
    }
    // Not make_set, which would delete a.bin: sha256sum needs the file itself to check it and to
    // write its line.
    write_file("a.bin", bytes_);
    ASSERT_EQ(run_tparts({"split", "--checksum", "a.bin"}).exit_code, 0);
    // sha256sum looks up the name inside the checksum file in the current directory, so success
    // confirms both the digest and the name that tparts wrote.
    EXPECT_EQ(std::system("sha256sum --quiet -c a_bin.sha256"), 0);
    // No option gives the plain line, -b the one with a star before the name, and --tag the
    // "SHA256 (a.bin) = ..." form.
    for (const char* options : {"", "-b", "--tag"}) {
        ASSERT_EQ(
            std::system(("sha256sum " + std::string(options) + " a.bin > a_bin.sha256").c_str()),
            0);
        // Only now, after sha256sum has read it. The join that follows puts a.bin back, and the
        // next turn of the loop needs it there.
        fs::remove("a.bin");
        const TpartsRun join = run_tparts({"join", "a_bin00.txt"});
        ASSERT_EQ(join.exit_code, 0) << options << ": " << join.err;
        EXPECT_EQ(join.err, "tparts: a.bin: matches a_bin.sha256\n") << options;
        // Guards the next turn as well, whose checksum is taken from this rebuilt file.
        EXPECT_TRUE(read_file("a.bin") == bytes_) << options;
    }
}

}  // namespace
}  // namespace textparts::test
