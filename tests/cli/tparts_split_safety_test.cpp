// What a split may write and remove: never through a link, never the file being split,
// under --force only what provably belongs to the older set, nothing of a new set that
// failed, and nothing of a file that changed while it was read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

#ifdef _WIN32
// What only a POSIX system has: symbolic links without privileges, FIFOs, file-size limits,
// SIGSTOP.
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(reason)
#endif

// A path tparts puts together from a directory and a name, as the system writes it.
std::string native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

// Every entry of `directory`, hidden ones, links and directories included, each with the
// bytes it holds ("<link>" and "<directory>" for those): what a split left behind.
std::map<std::string, std::string> contents(const fs::path& directory = ".") {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            found[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else if (entry.is_directory()) {
            found[name] = "<directory>";
        } else if (entry.is_regular_file()) {
            found[name] = read_file(entry.path());
        } else {
            found[name] = "<other>";
        }
    }
    return found;
}

bool holds_temporary(const fs::path& directory = ".") {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
        if (entry.path().filename().string().rfind(".tparts-split-", 0) == 0) return true;
    }
    return false;
}

// Waits up to a minute for `ready`; false when it never came.
bool wait_for(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Splits `bytes` as set.dat into the set set_dat in out/ at part size level 0 (30000
// characters), with a checksum file only when `extra` asks for one.
void make_set(const std::string& bytes, const Files& extra = {}) {
    write_file("set.dat", bytes);
    Files arguments{"split", "-f", "-s", "0", "-o", "out"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (std::find(extra.begin(), extra.end(), "--checksum") == extra.end()) {
        arguments.push_back("--no-checksum");
    }
    arguments.push_back("set.dat");
    const TpartsRun run = run_tparts(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

std::string join_of(const std::string& first_part) {
    const TpartsRun run = run_tparts({"join", "--stdout", first_part});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
}

// The join of the parts `names` in `directory` alone, copied where no stray part stands
// beside them: a join refuses a set with files named like its parts behind its end.
std::string join_of_parts(const std::string& directory, const Files& names) {
    const std::string apart = "joined-apart";
    fs::create_directory(apart);
    for (const std::string& name : names) fs::copy_file(directory + "/" + name, apart + "/" + name);
    std::string joined = join_of(apart + "/" + names.front());
    fs::remove_all(apart);
    return joined;
}

class SplitSafety : public ::testing::Test {
  protected:
    ScratchDir dir_;
};

// ---- links named like a part ------------------------------------------------------------

enum class Link { symbolic, hard, fifo };

struct LinkCase {
    const char* name;
    Link link;
    bool force;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class Links : public SplitSafety, public ::testing::WithParamInterface<LinkCase> {};

// A link under part 01's name leads out of the output directory. Without --force it is
// refused before anything is written; with it, the link is replaced as a name and its target
// keeps every byte. A FIFO under that name is replaced the same way, never opened.
TEST_P(Links, AreNeverWrittenThrough) {
    const LinkCase& c = GetParam();
    if (c.link != Link::hard) SKIP_ON_WINDOWS("symbolic links and FIFOs are POSIX here");
    fs::create_directories("out");
    write_file("outside.txt", "the user's own bytes");
    const std::string bytes = random_bytes(100000, 3);
    write_file("set.dat", bytes);
    switch (c.link) {
        case Link::symbolic:
            fs::create_symlink("../outside.txt", "out/set_dat01.txt");
            break;
        case Link::hard:
            fs::create_hard_link("outside.txt", "out/set_dat01.txt");
            break;
        case Link::fifo:
#ifndef _WIN32
            ASSERT_EQ(::mkfifo("out/set_dat01.txt", 0600), 0);
#endif
            break;
    }
    const auto before = contents("out");
    Files arguments{"split", "--no-checksum", "-s", "0", "-o", "out", "set.dat"};
    if (c.force) arguments.insert(arguments.begin() + 1, "-f");
    const TpartsRun run = run_tparts(arguments);
    EXPECT_EQ(read_file("outside.txt"), "the user's own bytes");
    if (!c.force) {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "tparts: " + native("out/set_dat01.txt") +
                               ": exists already (use --force to replace it)\n");
        EXPECT_EQ(contents("out"), before);
        return;
    }
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto after = contents("out");
    Files names;
    for (const auto& [name, held] : after) {
        names.push_back(name);
        EXPECT_FALSE(fs::is_symlink("out/" + name)) << name;
        EXPECT_TRUE(fs::is_regular_file("out/" + name)) << name;
    }
    EXPECT_EQ(names, sorted({"set_dat00.txt", "set_dat01.txt", "set_dat02.txt", "set_dat03.txt",
                             "set_dat04.txt"}));
    EXPECT_EQ(fs::hard_link_count("outside.txt"), 1u);
    EXPECT_TRUE(join_of("out/set_dat00.txt") == bytes);
}

constexpr LinkCase kLinkCases[] = {
    {"SymbolicRefused", Link::symbolic, false}, {"SymbolicReplaced", Link::symbolic, true},
    {"HardRefused", Link::hard, false},         {"HardReplaced", Link::hard, true},
    {"FifoReplaced", Link::fifo, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Links, ::testing::ValuesIn(kLinkCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- what --force removes ---------------------------------------------------------------

struct LeftoverCase {
    const char* name;
    // Makes what stands in out/ before the forced split of a 5000-byte set.dat into one part
    // there; `removed` are the names expected gone besides set_dat00.txt, which it replaces.
    std::function<void()> arrange;
    Files removed;
    bool posix_only;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

class Leftovers : public SplitSafety, public ::testing::WithParamInterface<LeftoverCase> {};

// Every entry the split did not replace (set_dat00.txt) or remove as the older set's keeps
// its bytes, and a link its target's.
TEST_P(Leftovers, GoOnlyWhenProvablyTheOlderSets) {
    const LeftoverCase& c = GetParam();
    if (c.posix_only) SKIP_ON_WINDOWS("symbolic links are POSIX here");
    fs::create_directory("out");
    write_file("outside.txt", "the user's own bytes");
    c.arrange();
    const std::string bytes = random_bytes(5000, 8);
    write_file("set.dat", bytes);
    auto expected = contents("out");
    expected.erase("set_dat00.txt");
    for (const std::string& name : c.removed) expected.erase(name);
    const TpartsRun run = run_tparts({"split", "--no-checksum", "-f", "-o", "out", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto left = contents("out");
    ASSERT_EQ(left.count("set_dat00.txt"), 1u);
    left.erase("set_dat00.txt");
    EXPECT_EQ(left, expected);
    EXPECT_EQ(read_file("outside.txt"), "the user's own bytes");
    EXPECT_EQ(read_file("set.dat"), bytes);
    EXPECT_TRUE(join_of_parts("out", {"set_dat00.txt"}) == bytes);
}

const std::string kOlderBytes = random_bytes(100000, 21);  // five parts of level 0
const Files kOlderParts{"set_dat01.txt", "set_dat02.txt", "set_dat03.txt", "set_dat04.txt"};

const LeftoverCase kLeftoverCases[] = {
    {"OlderSet", [] { make_set(kOlderBytes); }, kOlderParts, false},
    {"OlderSetWithItsChecksum", [] { make_set(kOlderBytes, {"--checksum"}); },
     [] {
         Files removed = kOlderParts;
         removed.push_back("set_dat.sha256");
         return removed;
     }(),
     false},
    // As long as the new set, so that only part 00 needs reading to tell whose it is.
    {"ChecksumOfAnOlderSetAsLong",
     [] { make_set(random_bytes(5000, 9), {"--checksum"}); },
     {"set_dat.sha256"},
     false},
    // The set code is no part of the names: a set under another code is still the older set.
    {"OlderSetUnderAnotherCode",
     [] {
         make_set(kOlderBytes, {"-c", "WXYZ"});
     },
     kOlderParts, false},
    {"UsersFileWithoutAnOlderSet", [] { write_file("out/set_dat02.txt", "mine"); }, {}, false},
    {"UsersFileBeyondTheEndMark",
     [] {
         make_set(kOlderBytes);
         write_file("out/set_dat07.txt", "mine");
     },
     kOlderParts, false},
    {"UsersEmptyDirectory", [] { fs::create_directory("out/set_dat02.txt"); }, {}, false},
    {"UsersChecksumNamedFile", [] { write_file("out/set_dat.sha256", "my notes\n"); }, {}, false},
    {"UsersChecksumNamedFileBesideAnOlderSet",
     [] {
         make_set(kOlderBytes);
         write_file("out/set_dat.sha256", "my notes\n");
     },
     kOlderParts, false},
    // Parts of another set renamed: part 00 names other_dat, so none is this set's.
    {"PartsOfAnotherSet",
     [] {
         write_file("other.dat", kOlderBytes);
         ASSERT_EQ(
             run_tparts({"split", "--no-checksum", "-s", "0", "-o", "out", "other.dat"}).exit_code,
             0);
         for (int i = 0; i < 5; ++i) {
             const std::string number = "0" + std::to_string(i) + ".txt";
             fs::rename("out/other_dat" + number, "out/set_dat" + number);
         }
     },
     {},
     false},
    {"OlderSetWithAGap",
     [] {
         make_set(kOlderBytes);
         fs::remove("out/set_dat02.txt");
     },
     {},
     false},
    {"SymbolicLinkBeyond",
     [] { fs::create_symlink("../outside.txt", "out/set_dat02.txt"); },
     {},
     true},
    // A link among the older set's parts: the set is no longer one of plain files here.
    {"SymbolicLinkInTheOlderSet",
     [] {
         make_set(kOlderBytes);
         fs::remove("out/set_dat03.txt");
         fs::create_symlink("../outside.txt", "out/set_dat03.txt");
     },
     {},
     true},
    {"SymbolicLinkAsChecksum",
     [] { fs::create_symlink("../outside.txt", "out/set_dat.sha256"); },
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Leftovers, ::testing::ValuesIn(kLeftoverCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the input among its own parts ------------------------------------------------------

// A 35-character name and "_txt05.txt": its set name is cut to those 35 characters and
// "_txt", so that the file is part 05 of its own set.
const std::string kSelfPart = std::string(35, 'n') + "_txt05.txt";
const std::string kSelfSet = std::string(35, 'n') + "_txt";

TEST_F(SplitSafety, AnInputThatIsItsOwnPartIsRefusedBeforeAnythingIsWritten) {
    // Level 0 takes seven parts for these bytes, part 05 among them.
    write_file(kSelfPart, random_bytes(200000, 4));
    const auto before = contents();
    for (const bool force : {false, true}) {
        Files arguments{"split", "--no-checksum", "-s", "0", kSelfPart};
        if (force) arguments.insert(arguments.begin() + 1, "-f");
        const TpartsRun run = run_tparts(arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "tparts: " + kSelfPart + ": is the file being split\n");
        EXPECT_EQ(contents(), before);
    }
}

// The older set's part 05 is the input, which the new set does not reach: every other part
// of the older set goes, the input stays.
TEST_F(SplitSafety, ForceNeverRemovesTheInput) {
    const TpartsRun older = run_tparts(
        {"split", "--no-checksum", "-s", "0", "--name", kSelfSet.substr(0, 35) + ".txt", "-"},
        random_bytes(250000, 5));
    ASSERT_EQ(older.exit_code, 0) << older.err;
    const std::string input = read_file(kSelfPart);
    ASSERT_EQ(input.size(), 30000u);
    const TpartsRun run = run_tparts({"split", "--no-checksum", "-f", "-s", "0", kSelfPart});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(list_files(), sorted({kSelfSet + "00.txt", kSelfSet + "01.txt", kSelfPart}));
    EXPECT_EQ(read_file(kSelfPart), input);
    EXPECT_TRUE(join_of_parts(".", {kSelfSet + "00.txt", kSelfSet + "01.txt"}) == input);
}

// A hard link of the input under a name the set takes is the input by another name.
TEST_F(SplitSafety, AHardLinkOfTheInputIsRefusedAsPartOrChecksum) {
    const std::string bytes = random_bytes(100000, 6);
    write_file("set.dat", bytes);
    for (const std::string& name : {std::string("set_dat03.txt"), std::string("set_dat.sha256")}) {
        fs::create_hard_link("set.dat", name);
        const TpartsRun run = run_tparts({"split", "-f", "--checksum", "-s", "0", "set.dat"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "tparts: " + name + ": is the file being split\n");
        EXPECT_EQ(list_files(), sorted({"set.dat", name}));
        EXPECT_TRUE(read_file("set.dat") == bytes);
        fs::remove(name);
    }
}

// ---- a forced split that fails ----------------------------------------------------------

// A write that fails half-way through part 00: nothing stays, no hidden file either.
TEST_F(SplitSafety, AFailedSplitLeavesNothing) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no file-size limit for a process");
#else
    const std::string bytes = random_bytes(3000000, 10);
    write_file("set.dat", bytes);
    TpartsRun run;
    {
        const FileSizeLimit limit(1 << 19);
        run = run_tparts({"split", "--checksum", "-s", "4", "set.dat"});
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tparts: set_dat00.txt: File too large\n");
    EXPECT_TRUE(contents() == (std::map<std::string, std::string>{{"set.dat", bytes}}));
#endif
}

// The disk is full for the new set half-way through its first part: the older set stays
// byte for byte, and nothing of the new one.
TEST_F(SplitSafety, AForcedSplitThatFailsLeavesTheOlderSet) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no file-size limit for a process");
#else
    write_file("set.dat", random_bytes(3000000, 11));
    ASSERT_EQ(run_tparts({"split", "--checksum", "-s", "4", "set.dat"}).exit_code, 0);
    const auto older = contents();
    write_file("set.dat", random_bytes(3000000, 12));
    auto expected = older;
    expected["set.dat"] = read_file("set.dat");
    TpartsRun run;
    {
        const FileSizeLimit limit(1 << 19);
        run = run_tparts({"split", "-f", "--checksum", "-s", "4", "set.dat"});
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tparts: set_dat00.txt: File too large\n");
    EXPECT_EQ(contents(), expected);
#endif
}

// Interrupted while it writes its many parts: the older set stays byte for byte. Under Wine
// the signal arrives as the console's Ctrl-C event.
TEST_F(SplitSafety, AnInterruptedForcedSplitLeavesTheOlderSet) {
    write_file("set.dat", random_bytes(std::size_t{128} << 20U, 13));
    ASSERT_EQ(run_tparts({"split", "-s", "2M", "set.dat"}).exit_code, 0);
    const auto older = contents();
    const std::uintmax_t first_size = fs::file_size("set_dat00.txt");
    write_file("set.dat", random_bytes(std::size_t{128} << 20U, 14));
    auto expected = older;
    expected["set.dat"] = read_file("set.dat");
    TpartsProcess split({"split", "-f", "-s", "2M", "set.dat"});
    // The split is under way once it has a file to write into (or has emptied part 00).
    ASSERT_TRUE(wait_for([&] {
        std::error_code ignored;
        return holds_temporary() || fs::file_size("set_dat00.txt", ignored) != first_size;
    }));
    split.send(SIGINT);
    const TpartsRun run = split.wait();
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.err, "tparts: set.dat: interrupted; the parts written are removed\n");
    const auto left = contents();
    EXPECT_EQ(left.size(), expected.size());
    EXPECT_TRUE(left == expected);
}

// ---- a file that changes while it is split ----------------------------------------------

struct ChangeCase {
    const char* name;
    Files options;
    std::function<void()> change;  // done to set.dat while the split stands still
    const char* reason;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class Changes : public SplitSafety, public ::testing::WithParamInterface<ChangeCase> {};

// The split is stopped (SIGSTOP) once it writes its first part, the file changes, and the
// split goes on: it is refused, and nothing of its set stays.
TEST_P(Changes, AreRefused) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no SIGSTOP to hold the split");
#else
    const ChangeCase& c = GetParam();
    write_file("set.dat", random_bytes(std::size_t{64} << 20U, 15));
    Files arguments{"split"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("set.dat");
    TpartsProcess split(arguments);
    ASSERT_TRUE(wait_for([] { return holds_temporary() || fs::exists("set_dat00.txt"); }));
    split.send(SIGSTOP);
    c.change();
    split.send(SIGCONT);
    const TpartsRun run = split.wait();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, std::string("tparts: set.dat: ") + c.reason + "; the set is removed\n");
    EXPECT_EQ(list_files(), Files{"set.dat"});
#endif
}

const ChangeCase kChangeCases[] = {
    // Read once, as its size shows that the set fits: it would end where the cut came.
    {"Truncated",
     {"-s", "7"},
     [] { fs::resize_file("set.dat", std::uintmax_t{32} << 20U); },
     "shrank while it was split"},
    // Counted first, then split, with the checksum of what was split: a few bytes more fit
    // in the same number of parts.
    {"Appended",
     {"--checksum"},
     [] {
         std::ofstream more("set.dat", std::ios::binary | std::ios::app);
         more << "a few more bytes";
     },
     "grew while it was split"},
    {"RewrittenInPlace",
     {"-s", "7"},
     [] {
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::fstream file("set.dat", std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(std::streamoff{60} << 20U);
         file << "other bytes";
     },
     "changed while it was split"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Changes, ::testing::ValuesIn(kChangeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace textparts::test
