// tparts join against what must never become its output, and against damaged sets: every
// part read stays as it was, nothing is left behind, and a set that verify refuses gives no
// file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/sha256.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

#ifdef _WIN32
// What only a POSIX system has here: symbolic links, FIFOs, signals and /proc.
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(reason)
#endif

std::string sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return platform::to_hex(hash.finish());
}

// A set of four parts of 30000 characters and a last one, from 100000 random bytes, whose
// every file the test holds to its bytes at the end.
class JoinSafety : public ::testing::Test {
  protected:
    void make_set() {
        bytes_ = random_bytes(100000, 21);
        write_file("set.dat", bytes_);
        const TpartsRun run = run_tparts({"split", "--no-checksum", "-s", "0", "set.dat"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        fs::remove("set.dat");
        remember_files();
        ASSERT_EQ(files_.size(), 5u);
    }
    // What every file holds now, to compare with at the end.
    void remember_files() {
        files_.clear();
        for (const std::string& name : list_files()) files_[name] = read_file(name);
    }
    // Every file as it was remembered, and no other.
    void expect_files_unchanged() {
        Files names;
        for (const auto& [name, bytes] : files_) names.push_back(name);
        EXPECT_EQ(list_files(), names);
        for (const auto& [name, bytes] : files_) {
            EXPECT_TRUE(exists(name) && read_file(name) == bytes) << name << " changed";
        }
    }

    ScratchDir dir_;
    std::string bytes_;
    std::map<std::string, std::string> files_;
};

// ---- the output is never a file the join reads -------------------------------------------

struct ReadFileTarget {
    const char* name;
    void (*prepare)(const std::string& bytes);
    std::vector<std::string> arguments;
    std::string message;
};

const ReadFileTarget kReadFileTargets[] = {
    {"output_is_part_00",
     [](const std::string&) {},
     {"join", "-f", "--output", "set_dat00.txt", "set_dat00.txt"},
     "tparts: set_dat00.txt: is the same file as the part set_dat00.txt, which the join reads; "
     "it is not replaced\n"},
    {"output_is_a_later_part",
     [](const std::string&) {},
     {"join", "-f", "--output", "set_dat03.txt", "set_dat00.txt"},
     "tparts: set_dat03.txt: is the same file as the part set_dat03.txt, which the join reads; "
     "it is not replaced\n"},
    {"output_is_a_hard_link_to_a_part",
     [](const std::string&) { fs::create_hard_link("set_dat02.txt", "alias"); },
     {"join", "-f", "--output", "alias", "set_dat00.txt"},
     "tparts: alias: is the same file as the part set_dat02.txt, which the join reads; it is "
     "not replaced\n"},
    {"checksum_names_a_part",
     [](const std::string& bytes) {
         write_file("set_dat.sha256", sha256_of(bytes) + "  set_dat01.txt\n");
     },
     {"join", "-f", "set_dat00.txt"},
     "tparts: set_dat01.txt: is the same file as the part set_dat01.txt, which the join reads; "
     "it is not replaced\n"},
    {"checksum_names_itself",
     [](const std::string& bytes) {
         write_file("set_dat.sha256", sha256_of(bytes) + "  set_dat.sha256\n");
     },
     {"join", "-f", "set_dat00.txt"},
     "tparts: set_dat.sha256: is the same file as the checksum file set_dat.sha256, which the "
     "join reads; it is not replaced\n"},
};

void PrintTo(const ReadFileTarget& target, std::ostream* out) {
    *out << target.name;
}

class JoinReadFileTarget : public JoinSafety,
                           public ::testing::WithParamInterface<ReadFileTarget> {};

TEST_P(JoinReadFileTarget, IsRefusedAndNothingIsReplaced) {
    make_set();
    GetParam().prepare(bytes_);
    remember_files();
    const TpartsRun run = run_tparts(GetParam().arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, GetParam().message);
    EXPECT_EQ(run.out, "");
    expect_files_unchanged();
}

INSTANTIATE_TEST_SUITE_P(Targets, JoinReadFileTarget, ::testing::ValuesIn(kReadFileTargets),
                         [](const ::testing::TestParamInfo<ReadFileTarget>& target) {
                             return std::string(target.param.name);
                         });

// ---- names that are no plain file: directories and links ----------------------------------

TEST_F(JoinSafety, ADirectoryIsNeverTheOutput) {
    make_set();
    fs::create_directories("taken/inside");
    write_file("taken/inside/kept", "kept");
    remember_files();
    for (const std::string target : {"taken", "taken/inside"}) {
        const TpartsRun run = run_tparts({"join", "-f", "--output", target, "set_dat00.txt"});
        EXPECT_EQ(run.exit_code, 1) << target;
        EXPECT_EQ(run.err, "tparts: " + target + ": Is a directory\n");
    }
    expect_files_unchanged();
}

// A link to a plain file elsewhere is neither written through nor replaced, with or without
// --force: the file it leads to and the link stay as they were.
TEST_F(JoinSafety, ALinkToAPlainFileIsNeitherWrittenThroughNorReplaced) {
    SKIP_ON_WINDOWS("symbolic links need privileges on Windows");
    make_set();
    fs::create_directories("elsewhere");
    write_file("elsewhere/precious.txt", "precious");
    remember_files();
    fs::create_symlink("elsewhere/precious.txt", "linked");
    fs::create_symlink("elsewhere/nothing_yet", "dangling");
    for (const std::string target : {"linked", "dangling"}) {
        for (const bool force : {false, true}) {
            std::vector<std::string> arguments{"join", "--output", target, "set_dat00.txt"};
            if (force) arguments.insert(arguments.begin() + 1, "-f");
            const TpartsRun run = run_tparts(arguments);
            EXPECT_EQ(run.exit_code, 1) << target;
            EXPECT_EQ(run.err, "tparts: " + target +
                                   ": is a symbolic link, which the join neither writes through "
                                   "nor replaces (name the file itself, or remove the link)\n");
        }
        EXPECT_TRUE(fs::is_symlink(target)) << target;
    }
    EXPECT_EQ(fs::read_symlink("linked"), fs::path("elsewhere/precious.txt"));
    EXPECT_EQ(fs::read_symlink("dangling"), fs::path("elsewhere/nothing_yet"));
    fs::remove("linked");
    fs::remove("dangling");
    expect_files_unchanged();
}

// A link to a device or a FIFO in another directory is written through, as the device or
// FIFO itself would be, and stays a link.
TEST_F(JoinSafety, ALinkToADeviceOrAFifoIsWrittenDirectly) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need privileges on Windows, and there are no FIFOs");
#else
    make_set();
    fs::create_directories("elsewhere");
    ASSERT_EQ(::mkfifo("elsewhere/fifo", 0600), 0);
    fs::create_symlink("elsewhere/fifo", "to_fifo");
    fs::create_symlink("/dev/null", "to_null");

    const TpartsRun null = run_tparts({"join", "-f", "--output", "to_null", "set_dat00.txt"});
    EXPECT_EQ(null.exit_code, 0) << null.err;
    EXPECT_EQ(null.err, "tparts: to_null: content not confirmed: there is no set_dat.sha256\n");
    EXPECT_EQ(fs::read_symlink("to_null"), fs::path("/dev/null"));

    TpartsProcess join({"join", "-f", "--output", "to_fifo", "set_dat00.txt"});
    std::ifstream fifo("elsewhere/fifo", std::ios::binary);
    const std::string came((std::istreambuf_iterator<char>(fifo)),
                           std::istreambuf_iterator<char>());
    const TpartsRun run = join.wait();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(came == bytes_);
    EXPECT_EQ(fs::read_symlink("to_fifo"), fs::path("elsewhere/fifo"));
    EXPECT_TRUE(fs::is_fifo("elsewhere/fifo"));
    for (const char* made : {"to_fifo", "to_null", "elsewhere/fifo"}) fs::remove(made);
    expect_files_unchanged();
#endif
}

// ---- join refuses what verify refuses -------------------------------------------------------

struct Damage {
    const char* name;
    void (*apply)();
    std::string message;  // standard error begins with it
};

void cut_part(const std::string& path, std::size_t keep) {
    write_file(path, read_file(path).substr(0, keep));
}

const Damage kDamages[] = {
    // The usual failed download: a part of the middle came empty or cut short.
    {"empty_middle_part", [] { cut_part("set_dat02.txt", 0); },
     "tparts: set_dat02.txt: truncated: holds 0 characters where the other parts before the "
     "last hold 30000\n"},
    {"cut_short_middle_part", [] { cut_part("set_dat01.txt", 20000); },
     "tparts: set_dat01.txt: truncated: holds 20000 characters where the other parts before "
     "the last hold 30000\n"},
    {"cut_to_one_character", [] { cut_part("set_dat01.txt", 1); },
     "tparts: set_dat01.txt: truncated: holds 1 character where the other parts before the "
     "last hold 30000\n"},
    {"changed_character_that_decodes",
     [] {
         // 'p' is a plain body character, but no data character: the decoder takes it as
         // 64 and passes over it.
         std::string part = read_file("set_dat01.txt");
         part[part.find_first_of("0123456789", 5000)] = 'p';
         write_file("set_dat01.txt", part);
     },
     "tparts: set_dat01.txt: damaged packed text at offset "},
    {"stray_part_after_the_end", [] { fs::copy_file("set_dat01.txt", "set_dat07.txt"); },
     "tparts: set_dat07.txt: a stray part: the set ends in set_dat04.txt\n"},
    {"characters_behind_the_end_mark",
     [] { write_file("set_dat04.txt", read_file("set_dat04.txt") + "more"); },
     "tparts: set_dat04.txt: 4 characters behind the end mark at offset "},
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class JoinOfADamagedSet : public JoinSafety, public ::testing::WithParamInterface<Damage> {};

// An older file under the rebuilt name stays as it was, --force or not.
TEST_P(JoinOfADamagedSet, WritesNothingAndNamesTheBadPart) {
    make_set();
    GetParam().apply();
    write_file("set_.dat", "older");
    remember_files();
    for (const bool force : {false, true}) {
        std::vector<std::string> arguments{"join", "set_dat00.txt"};
        if (force) arguments.insert(arguments.begin() + 1, "-f");
        const TpartsRun run = run_tparts(arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        if (force) {
            EXPECT_EQ(run.err.substr(0, GetParam().message.size()), GetParam().message) << run.err;
        }
    }
    fs::remove("set_.dat");
    files_.erase("set_.dat");
    const TpartsRun into_new = run_tparts({"join", "set_dat00.txt"});
    EXPECT_EQ(into_new.exit_code, 1);
    EXPECT_EQ(into_new.err.substr(0, GetParam().message.size()), GetParam().message);
    // In verify's words, every fault of them.
    const TpartsRun verify = run_tparts({"verify", "set_dat00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(into_new.err, verify.err);
    // Standard output is checked on the caller's thread alone: the same faults, though the
    // bytes have gone out by then.
    const TpartsRun to_stdout = run_tparts({"join", "--stdout", "set_dat00.txt"});
    EXPECT_EQ(to_stdout.exit_code, 1);
    EXPECT_EQ(to_stdout.err, verify.err);
    expect_files_unchanged();
}

INSTANTIATE_TEST_SUITE_P(Sets, JoinOfADamagedSet, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& d) {
                             return std::string(d.param.name);
                         });

// ---- nothing stays behind, whatever ends the join ------------------------------------------

#ifndef _WIN32
// The Linux process of the tparts the test started in its own directory.
int tparts_process() {
    const fs::path ours = fs::current_path();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string id = entry.path().filename().string();
            if (id.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code error;
            const fs::path program = fs::read_symlink(entry.path() / "exe", error);
            if (error || program.filename() != "tparts") continue;
            if (fs::read_symlink(entry.path() / "cwd", error) == ours && !error) {
                return std::stoi(id);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    throw std::runtime_error("no tparts runs in the test's directory");
}

// How many bytes the file that `process` holds open in `directory` has, once it has one
// (named or not): -1 while it has none.
std::intmax_t bytes_written_into(int process, const fs::path& directory) {
    const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind(directory.string() + "/", 0) != 0) continue;
        const auto size = fs::file_size(entry.path(), ignored);  // through the descriptor
        if (!ignored) return static_cast<std::intmax_t>(size);
    }
    return -1;
}
#endif

// A join stopped with its output half written, then killed: SIGKILL can't be caught, so
// only an output that no name leads to until it is whole leaves nothing.
TEST_F(JoinSafety, AJoinKilledMidwayLeavesNothing) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no SIGKILL to send, nor /proc to watch the join by");
#else
    const std::string bytes = random_bytes(std::size_t{64} << 20U, 35);
    write_file("big.bin", bytes);
    ASSERT_EQ(run_tparts({"split", "-s", "7", "big.bin"}).exit_code, 0);
    fs::remove("big.bin");
    fs::create_directories("out");
    remember_files();
    TpartsProcess join({"join", "-o", "out", "big_bin00.txt"});
    const int process = tparts_process();
    const fs::path out = fs::absolute("out");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes_written_into(process, out) <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Held still: what it has written is all there is when the kill comes.
    join.send(SIGSTOP);
    const std::intmax_t written = bytes_written_into(process, out);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<std::intmax_t>(bytes.size()));
    join.send(SIGKILL);
    const TpartsRun run = join.wait();
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(list_files("out"), Files{});
    expect_files_unchanged();
#endif
}

}  // namespace
}  // namespace textparts::test
