// tparts end to end: sets as the command line names them. A glob of one set is one set, parts
// under the names a browser gives downloads are that set's parts, two files for one part are
// refused; list shows every set of a directory, verify and info take every set in one; --json
// gives one object per set, -q and --status leave the results off.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using nlohmann::json;

// Bytes that pack to nothing shorter, the same on every run.
std::string pseudo_random(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525U + 1013904223U;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// A path in `dir` as tparts shows it, with the system's separator.
std::string in_dir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

std::string part_name(const std::string& set, int number) {
    return set + (number < 10 ? "0" : "") + std::to_string(number) + ".txt";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

class Sets : public ::testing::Test {
  protected:
    // FILE (`size` bytes) split at 30000 characters a part into `dir`, and FILE gone. Gives
    // the content.
    static std::string make_set(const std::string& file, std::size_t size, bool checksum,
                                const std::string& dir = "") {
        std::string content = pseudo_random(size, static_cast<std::uint32_t>(size + file.size()));
        write_file(file, content);
        std::vector<std::string> split{"split", "-s", "0",
                                       checksum ? "--checksum" : "--no-checksum", file};
        if (!dir.empty()) split.insert(split.begin() + 1, {"-o", dir});
        const TpartsRun run = run_tparts(split);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        fs::remove(file);
        return content;
    }
    // The part files in `dir` in the order a shell's *.txt gives them (ending in any case).
    static Files glob_parts(const std::string& dir = ".") {
        Files parts;
        for (const std::string& file : list_files(dir)) {
            const std::string ending = file.size() >= 4 ? file.substr(file.size() - 4) : "";
            if (ending == ".txt" || ending == ".TXT") {
                parts.push_back(dir == "." ? file : in_dir(dir, file));
            }
        }
        return parts;
    }
    static std::uintmax_t size_of_parts(const std::string& dir, const std::string& set) {
        std::uintmax_t size = 0;
        for (int number = 0; number < 100; ++number) {
            const fs::path part = fs::path(dir.empty() ? "." : dir) / part_name(set, number);
            if (fs::exists(part)) size += fs::file_size(part);
        }
        return size;
    }
    ScratchDir dir_;
};

// --- A glob of one set ---------------------------------------------------------------------

struct CommandCase {
    const char* name;
    const char* command;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class GlobOfOneSet : public Sets, public ::testing::WithParamInterface<CommandCase> {};

// Every part of a set named (as `set/*.txt` names them) is the set, taken once.
TEST_P(GlobOfOneSet, IsOneSet) {
    const std::string content = make_set("data.bin", 200000, true);
    const Files parts = glob_parts();
    ASSERT_EQ(parts.size(), 9U);
    std::vector<std::string> arguments{GetParam().command};
    arguments.insert(arguments.end(), parts.begin(), parts.end());
    const TpartsRun run = run_tparts(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string command = GetParam().command;
    if (command == "join") {
        EXPECT_EQ(read_file("data.bin"), content);
        EXPECT_EQ(count_of(run.err, "\n"), 1U) << run.err;
        EXPECT_EQ(run.err.find("exists"), std::string::npos) << run.err;
        Files expected = parts;
        expected.push_back("data.bin");
        expected.push_back("data_bin.sha256");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_files(), expected);
    } else if (command == "verify") {
        EXPECT_EQ(run.out,
                  "data_bin00.txt: sound, 9 parts, 200000 bytes, matches "
                  "data_bin.sha256\n");
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(count_of(run.out, "first part: data_bin00.txt\n"), 1U) << run.out;
        EXPECT_EQ(count_of(run.out, "rebuilt size: 200000\n"), 1U) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, GlobOfOneSet,
                         ::testing::Values(CommandCase{"join", "join"},
                                           CommandCase{"verify", "verify"},
                                           CommandCase{"info", "info"}),
                         [](const auto& test) { return std::string(test.param.name); });

// Two sets in one list of parts: each once, in the order first named.
TEST_F(Sets, TwoSetsInOneGlobAreEachTakenOnce) {
    make_set("a.bin", 120000, true);
    make_set("b.bin", 50000, false);
    Files arguments{"verify", "b_bin02.txt", "a_bin03.txt"};
    for (const std::string& part : glob_parts()) arguments.push_back(part);
    const TpartsRun verify = run_tparts(arguments);
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out,
              "b_bin00.txt: sound, 3 parts, 50000 bytes, content not confirmed: there is no "
              "b_bin.sha256\n"
              "a_bin00.txt: sound, 6 parts, 120000 bytes, matches a_bin.sha256\n");
    EXPECT_EQ(verify.err, "");
}

// --- Names a browser gives downloads -------------------------------------------------------

struct RenameCase {
    const char* name;
    std::map<int, std::string> renamed;  // part number to the name it is saved under
};

void PrintTo(const RenameCase& c, std::ostream* out) {
    *out << c.name;
}

class BrowserNames : public Sets, public ::testing::WithParamInterface<RenameCase> {};

// Parts saved under other names, given explicitly, are the parts their names number: the set
// verifies and joins to the very file.
TEST_P(BrowserNames, AreTheSetsParts) {
    const std::string content = make_set("data.bin", 200000, true);
    for (const auto& [number, name] : GetParam().renamed)
        fs::rename(part_name("data_bin", number), name);
    const Files parts = glob_parts();
    const std::string first =
        GetParam().renamed.contains(0) ? GetParam().renamed.at(0) : std::string("data_bin00.txt");

    Files verify_arguments{"verify"};
    verify_arguments.insert(verify_arguments.end(), parts.begin(), parts.end());
    const TpartsRun verify = run_tparts(verify_arguments);
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, first + ": sound, 9 parts, 200000 bytes, matches data_bin.sha256\n");
    EXPECT_EQ(verify.err, "");

    Files join_arguments{"join", "-o", "rebuilt"};
    join_arguments.insert(join_arguments.end(), parts.begin(), parts.end());
    fs::create_directory("rebuilt");
    const TpartsRun join = run_tparts(join_arguments);
    EXPECT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(list_files("rebuilt"), Files{"data.bin"});
    EXPECT_EQ(read_file("rebuilt/data.bin"), content);
}

INSTANTIATE_TEST_SUITE_P(Downloads, BrowserNames,
                         ::testing::Values(RenameCase{"space_and_copy_number",
                                                      {{3, "data_bin03 (1).txt"}}},
                                           RenameCase{"copy_number", {{4, "data_bin04(2).txt"}}},
                                           RenameCase{"upper_case_ending", {{5, "data_bin05.TXT"}}},
                                           RenameCase{"first_and_last_too",
                                                      {{0, "data_bin00 (1).txt"},
                                                       {3, "data_bin03 (12).txt"},
                                                       {8, "data_bin08.TXT"}}}),
                         [](const auto& test) { return std::string(test.param.name); });

// Names whose numbers disagree with the parts' order are no sound set: the check decides.
TEST_F(Sets, BrowserNamesOutOfOrderAreNoSoundSet) {
    make_set("data.bin", 200000, true);
    fs::rename("data_bin03.txt", "data_bin04 (1).txt");
    fs::rename("data_bin04.txt", "data_bin03 (1).txt");
    Files arguments{"join"};
    for (const std::string& part : glob_parts()) arguments.push_back(part);
    const TpartsRun join = run_tparts(arguments);
    EXPECT_EQ(join.exit_code, 1);
    EXPECT_NE(join.err, "");
    EXPECT_FALSE(exists("data.bin"));
}

struct ConflictCase {
    const char* name;
    std::vector<std::string> copies;  // part 03 saved again under these names
    bool keep_own_name;               // data_bin03.txt stays as well
};

void PrintTo(const ConflictCase& c, std::ostream* out) {
    *out << c.name;
}

class TwoFilesForOnePart : public Sets, public ::testing::WithParamInterface<ConflictCase> {};

// Two files given for one part of a set: an error naming both; that set is left alone.
TEST_P(TwoFilesForOnePart, AreRefusedNamingBoth) {
    make_set("data.bin", 200000, true);
    const std::string part = read_file("data_bin03.txt");
    for (const std::string& copy : GetParam().copies) write_file(copy, part);
    if (!GetParam().keep_own_name) fs::remove("data_bin03.txt");
    const Files parts = glob_parts();
    const Files before = list_files();
    for (const char* command : {"verify", "join", "info"}) {
        SCOPED_TRACE(command);
        Files arguments{command};
        arguments.insert(arguments.end(), parts.begin(), parts.end());
        const TpartsRun run = run_tparts(arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        // The first two files for part 03, in the order given.
        Files claims;
        for (const std::string& given : parts) {
            if (given.starts_with("data_bin03")) claims.push_back(given);
        }
        ASSERT_GE(claims.size(), 2U);
        const std::string& first = claims[0];
        const std::string& second = claims[1];
        EXPECT_EQ(run.err, "tparts: " + second +
                               ": is given as part 03 of the set of "
                               "data_bin00.txt, as " +
                               first + " is; name one of them\n");
        EXPECT_EQ(list_files(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conflicts, TwoFilesForOnePart,
    ::testing::Values(ConflictCase{"own_name_and_a_copy", {"data_bin03 (1).txt"}, true},
                      ConflictCase{
                          "two_copies", {"data_bin03 (1).txt", "data_bin03(2).txt"}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Sets in a directory -------------------------------------------------------------------

class SetsInADirectory : public Sets {
  protected:
    // sets/: a_bin (9 parts, checksum), b_bin (3 parts, none), c_bin (9 parts, checksum) with
    // part 03 and its last part 08 gone.
    void SetUp() override {
        fs::create_directory("sets");
        make_set("a.bin", 200000, true, "sets");
        make_set("b.bin", 50000, false, "sets");
        make_set("c.bin", 199000, true, "sets");
        fs::remove("sets/c_bin03.txt");
        fs::remove("sets/c_bin08.txt");
    }
};

// One line a set, from headers and file sizes.
TEST_F(SetsInADirectory, ListShowsEverySet) {
    const TpartsRun list = run_tparts({"list", "sets"});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out,
              in_dir("sets", "a_bin00.txt") + ": a_bin, 9 parts, " +
                  std::to_string(size_of_parts("sets", "a_bin")) + " bytes, checksum file " +
                  in_dir("sets", "a_bin.sha256") + "\n" + in_dir("sets", "b_bin00.txt") +
                  ": b_bin, 3 parts, " + std::to_string(size_of_parts("sets", "b_bin")) +
                  " bytes, no checksum file\n" + in_dir("sets", "c_bin00.txt") +
                  ": c_bin, 7 parts, missing 03, and the parts after 07 (it does not end the "
                  "set), " +
                  std::to_string(size_of_parts("sets", "c_bin")) + " bytes, checksum file " +
                  in_dir("sets", "c_bin.sha256") + "\n");
}

// Without a directory: the current one, its sets by their names alone; several directories
// in the order given.
TEST_F(SetsInADirectory, ListTakesTheCurrentDirectoryAndSeveral) {
    make_set("d.bin", 10, false);
    const std::string d_line = "d_bin00.txt: d_bin, 1 part, " +
                               std::to_string(size_of_parts("", "d_bin")) +
                               " bytes, no checksum file\n";
    const TpartsRun here = run_tparts({"list"});
    EXPECT_EQ(here.exit_code, 0) << here.err;
    EXPECT_EQ(here.out, d_line);

    const TpartsRun both = run_tparts({"list", ".", "sets"});
    EXPECT_EQ(both.exit_code, 0) << both.err;
    const std::vector<std::string> lines = lines_of(both.out);
    ASSERT_EQ(lines.size(), 4U) << both.out;
    EXPECT_EQ(lines[0] + "\n", d_line);
    EXPECT_EQ(lines[1].substr(0, in_dir("sets", "a_bin00.txt").size()),
              in_dir("sets", "a_bin00.txt"));
}

// A directory with no set in it is an error, for every command that takes one.
TEST_F(Sets, ADirectoryWithNoSetIsAnError) {
    fs::create_directory("empty");
    write_file("empty/notes.txt", "hello");
    for (const char* command : {"list", "verify", "info"}) {
        SCOPED_TRACE(command);
        const TpartsRun run = run_tparts({command, "empty"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tparts: empty: holds no first part of a set (NAME00.txt)\n");
    }
}

// verify DIR checks every set and exits 0 only if all are sound.
TEST_F(SetsInADirectory, VerifyChecksEverySet) {
    const TpartsRun verify = run_tparts({"verify", "sets"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.out,
              in_dir("sets", "a_bin00.txt") + ": sound, 9 parts, 200000 bytes, matches " +
                  in_dir("sets", "a_bin.sha256") + "\n" + in_dir("sets", "b_bin00.txt") +
                  ": sound, 3 parts, 50000 bytes, content not confirmed: there is "
                  "no " +
                  in_dir("sets", "b_bin.sha256") + "\n");
    EXPECT_EQ(verify.err, "tparts: " + in_dir("sets", "c_bin03.txt") +
                              ": missing (the set goes on to " + in_dir("sets", "c_bin04.txt") +
                              ")\n");

    fs::remove("sets/c_bin00.txt");
    const TpartsRun sound = run_tparts({"verify", "sets"});
    EXPECT_EQ(sound.exit_code, 0) << sound.err;
    EXPECT_EQ(lines_of(sound.out).size(), 2U) << sound.out;
}

// info DIR describes each set, a blank line between two.
TEST_F(SetsInADirectory, InfoDescribesEverySet) {
    fs::remove("sets/c_bin00.txt");
    const TpartsRun info = run_tparts({"info", "sets"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(count_of(info.out, "first part: "), 2U) << info.out;
    EXPECT_NE(info.out.find("set name: b_bin\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("rebuilt size: 200000\n\nfirst part: " + in_dir("sets", "b_bin00.txt") +
                            "\n"),
              std::string::npos)
        << info.out;
}

// --- JSON ----------------------------------------------------------------------------------

std::vector<json> json_lines(const std::string& out) {
    std::vector<json> objects;
    for (const std::string& line : lines_of(out)) objects.push_back(json::parse(line));
    return objects;
}

// list --json: an object a set, every field as the directory holds it.
TEST_F(SetsInADirectory, ListJsonGivesEveryField) {
    const TpartsRun list = run_tparts({"list", "--json", "sets"});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    const std::vector<json> sets = json_lines(list.out);
    ASSERT_EQ(sets.size(), 3U) << list.out;
    const json expected_a = {{"first_part", in_dir("sets", "a_bin00.txt")},
                             {"set_name", "a_bin"},
                             {"parts", 9},
                             {"present", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                             {"missing", json::array()},
                             {"complete", true},
                             {"end_found", true},
                             {"size", size_of_parts("sets", "a_bin")},
                             {"checksum_file", in_dir("sets", "a_bin.sha256")}};
    EXPECT_EQ(sets[0], expected_a);
    const json expected_b = {{"first_part", in_dir("sets", "b_bin00.txt")},
                             {"set_name", "b_bin"},
                             {"parts", 3},
                             {"present", {0, 1, 2}},
                             {"missing", json::array()},
                             {"complete", true},
                             {"end_found", true},
                             {"size", size_of_parts("sets", "b_bin")},
                             {"checksum_file", nullptr}};
    EXPECT_EQ(sets[1], expected_b);
    const json expected_c = {{"first_part", in_dir("sets", "c_bin00.txt")},
                             {"set_name", "c_bin"},
                             {"parts", 7},
                             {"present", {0, 1, 2, 4, 5, 6, 7}},
                             {"missing", {3}},
                             {"complete", false},
                             {"end_found", false},
                             {"size", size_of_parts("sets", "c_bin")},
                             {"checksum_file", in_dir("sets", "c_bin.sha256")}};
    EXPECT_EQ(sets[2], expected_c);
}

// verify --json: the verdict, the counts, the checksum and the faults of each set.
TEST_F(SetsInADirectory, VerifyJsonGivesEveryField) {
    // b_bin's checksum file names another content: the set is sound, the checksum differs.
    write_file("sets/b_bin.sha256", std::string(64, '0') + "  b.bin\n");
    const TpartsRun verify = run_tparts({"verify", "--json", "sets"});
    EXPECT_EQ(verify.exit_code, 1);
    const std::vector<json> sets = json_lines(verify.out);
    ASSERT_EQ(sets.size(), 3U) << verify.out;
    const json expected_a = {{"first_part", in_dir("sets", "a_bin00.txt")},
                             {"set_name", "a_bin"},
                             {"verdict", "sound"},
                             {"parts", 9},
                             {"size", 200000},
                             {"checksum_file", in_dir("sets", "a_bin.sha256")},
                             {"checksum", "matches"},
                             {"faults", json::array()}};
    EXPECT_EQ(sets[0], expected_a);
    EXPECT_EQ(sets[1]["verdict"], "damaged");
    EXPECT_EQ(sets[1]["checksum"], "differs");
    EXPECT_EQ(sets[1]["size"], 50000);
    EXPECT_EQ(sets[1]["parts"], 3);
    ASSERT_EQ(sets[1]["faults"].size(), 1U);
    EXPECT_EQ(sets[1]["faults"][0]["file"], in_dir("sets", "b_bin.sha256"));
    EXPECT_EQ(sets[1]["faults"][0]["reason"].get<std::string>().substr(0, 22),
              "the set does not match");
    EXPECT_EQ(sets[2]["first_part"], in_dir("sets", "c_bin00.txt"));
    EXPECT_EQ(sets[2]["set_name"], "c_bin");
    EXPECT_EQ(sets[2]["verdict"], "damaged");
    EXPECT_EQ(sets[2]["checksum_file"], in_dir("sets", "c_bin.sha256"));
    EXPECT_EQ(sets[2]["checksum"], "unchecked");
    const json fault = {
        {"file", in_dir("sets", "c_bin03.txt")},
        {"reason", "missing (the set goes on to " + in_dir("sets", "c_bin04.txt") + ")"}};
    EXPECT_EQ(sets[2]["faults"], json::array({fault}));
    // Errors still go to standard error, in the same words.
    EXPECT_NE(verify.err.find(in_dir("sets", "c_bin03.txt") + ": missing"), std::string::npos);
}

// info --json: the fields the text shows, under their names.
TEST_F(Sets, InfoJsonGivesWhatTheTextShows) {
    make_set("a.bin", 200000, true);
    make_set("b.bin", 50000, false);
    const TpartsRun text = run_tparts({"info", "a_bin00.txt", "b_bin01.txt"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const TpartsRun info = run_tparts({"info", "--json", "a_bin00.txt", "b_bin01.txt"});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const std::vector<json> sets = json_lines(info.out);
    ASSERT_EQ(sets.size(), 2U) << info.out;
    // The text's "packed text: N" of each set, in order.
    std::vector<std::int64_t> packed;
    for (const std::string& line : lines_of(text.out)) {
        if (line.starts_with("packed text: ")) packed.push_back(std::stoll(line.substr(13)));
    }
    ASSERT_EQ(packed.size(), 2U);
    const json expected_a = {{"first_part", "a_bin00.txt"},
                             {"set_name", "a_bin"},
                             {"set_code", "0000"},
                             {"parts", 9},
                             {"characters", size_of_parts("", "a_bin")},
                             {"packed_text", packed[0]},
                             {"joins_to", "a.bin"},
                             {"checksum_file", "a_bin.sha256"},
                             {"rebuilt_size", 200000}};
    EXPECT_EQ(sets[0], expected_a);
    const json expected_b = {{"first_part", "b_bin00.txt"},
                             {"set_name", "b_bin"},
                             {"set_code", "0000"},
                             {"parts", 3},
                             {"characters", size_of_parts("", "b_bin")},
                             {"packed_text", packed[1]},
                             {"joins_to", "b_.bin"},
                             {"checksum_file", nullptr},
                             {"rebuilt_size", 50000}};
    EXPECT_EQ(sets[1], expected_b);
    // Packed text is four characters for three bytes, and a little more.
    EXPECT_GE(packed[0], 266667);
}

// --- -q and --status -----------------------------------------------------------------------

struct QuietCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    bool errors_shown;
};

void PrintTo(const QuietCase& c, std::ostream* out) {
    *out << c.name;
}

class QuietResults : public Sets, public ::testing::WithParamInterface<QuietCase> {};

// -q leaves every result off but errors; --status leaves off everything.
TEST_P(QuietResults, AreLeftOff) {
    make_set("a.bin", 100000, true);
    make_set("bad.bin", 100000, true);
    fs::remove("bad_bin02.txt");
    const TpartsRun run = run_tparts(GetParam().arguments);
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
    EXPECT_EQ(run.out, "");
    if (GetParam().errors_shown) {
        EXPECT_EQ(run.err, "tparts: bad_bin02.txt: missing (the set goes on to bad_bin03.txt)\n");
    } else {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, QuietResults,
    ::testing::Values(
        QuietCase{"verify_quiet", {"verify", "-q", "a_bin00.txt"}, 0, false},
        QuietCase{"verify_quiet_json", {"verify", "-q", "--json", "a_bin00.txt"}, 0, false},
        QuietCase{"verify_quiet_bad", {"verify", "-q", "a_bin00.txt", "bad_bin00.txt"}, 1, true},
        QuietCase{"verify_status", {"verify", "--status", "a_bin03.txt"}, 0, false},
        QuietCase{"verify_status_bad", {"verify", "--status", "bad_bin00.txt"}, 1, false},
        QuietCase{"verify_status_directory", {"verify", "--status", "."}, 1, false},
        QuietCase{"verify_status_no_file", {"verify", "--status", "nothing00.txt"}, 1, false},
        QuietCase{"info_quiet", {"info", "-q", "a_bin00.txt"}, 0, false},
        QuietCase{"list_quiet", {"list", "-q"}, 0, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace textparts::test
