// What tparts says and shows, run through the real tparts in fresh directories: join -o
// makes its directory, the progress line keeps to the terminal's width and counts a file's
// bytes once, an interrupted join says once what became of its file, verify names the part
// that is wrong and where in its file, set codes show as -c takes them, and a count of one
// reads as one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#endif

#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(reason)
#endif

class TpartsTerminal : public ::testing::Test {
  protected:
    // data.bin of `size` random bytes split at 30000 characters a part, with its checksum
    // file; its bytes.
    static std::string make_set(std::size_t size = 100000,
                                const std::vector<std::string>& options = {}) {
        std::string bytes = random_bytes(size, 77);
        write_file("data.bin", bytes);
        std::vector<std::string> split = {"split", "-q", "-s", "0"};
        split.insert(split.end(), options.begin(), options.end());
        split.emplace_back("data.bin");
        const TpartsRun run = run_tparts(split);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return bytes;
    }

  private:
    ScratchDir scratch_;
};

// The files of the set make_set makes, `parts` parts, sorted as list_files sorts them.
Files set_files(int parts) {
    Files names = {"data.bin", "data_bin.sha256"};
    for (int number = 0; number < parts; ++number) {
        names.push_back("data_bin0" + std::to_string(number) + ".txt");
    }
    return names;
}

Files with(Files files, const std::vector<std::string>& more) {
    files.insert(files.end(), more.begin(), more.end());
    std::sort(files.begin(), files.end());
    return files;
}

// ---- join -o makes the directory it names -----------------------------------------------

struct DirectoryCase {
    const char* label;
    std::vector<std::string> made_before;  // directories; "x->y" a link x to y; "f:" a file
    std::vector<std::string> join;         // after "join"; the part comes last
    int exit_code;
    std::string err;
    Files made;  // besides the set
};

void PrintTo(const DirectoryCase& run, std::ostream* out) {
    *out << run.label;
}

const DirectoryCase kDirectoryCases[] = {
    {"a_missing_directory_is_made",
     {},
     {"-o", "out"},
     0,
     "tparts: out/data.bin: matches data_bin.sha256\n",
     {"out/data.bin"}},
    {"each_missing_directory_is_made_and_told_with_v",
     {"a"},
     {"-v", "-o", "a/b/c"},
     0,
     "tparts: made the directory a/b\n"
     "tparts: made the directory a/b/c\n"
     "tparts: a/b/c/data.bin: matches data_bin.sha256\n",
     {"a/b/c/data.bin"}},
    {"a_directory_there_is_not_told",
     {"out"},
     {"--verbose", "-o", "out"},
     0,
     "tparts: out/data.bin: matches data_bin.sha256\n",
     {"out/data.bin"}},
    {"a_dangling_link_is_not_followed",
     {"lnk->gone"},
     {"-v", "-o", "lnk/x"},
     1,
     "tparts: lnk: is a link that leads nowhere; no directory is made through it\n",
     {"lnk"}},
    {"a_link_to_a_directory_is_taken",
     {"real", "lnk->real"},
     {"-o", "lnk/x"},
     0,
     "tparts: lnk/x/data.bin: matches data_bin.sha256\n",
     {"real/x/data.bin"}},
    {"a_file_in_the_way_is_refused",
     {"f:"},
     {"-o", "f/x"},
     1,
     "tparts: f: is not a directory, so it can't take the output\n",
     {"f"}},
};

class JoinDirectory : public TpartsTerminal, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(JoinDirectory, IsMadeAsMkdirPMakesIt) {
    const DirectoryCase& run = GetParam();
    const std::string bytes = make_set();
    for (const std::string& made : run.made_before) {
        if (const auto arrow = made.find("->"); arrow != std::string::npos) {
#ifdef _WIN32
            GTEST_SKIP() << "symbolic links need rights Wine's user may not have";
#else
            fs::create_directory_symlink(made.substr(arrow + 2), made.substr(0, arrow));
#endif
        } else if (made.back() == ':') {
            write_file(made.substr(0, made.size() - 1), "");
        } else {
            fs::create_directories(made);
        }
    }
    std::vector<std::string> arguments = {"join"};
    arguments.insert(arguments.end(), run.join.begin(), run.join.end());
    arguments.emplace_back("data_bin00.txt");
    const TpartsRun join = run_tparts(arguments);
    EXPECT_EQ(join.exit_code, run.exit_code) << join.err;
    std::string said = join.err;
#ifdef _WIN32
    // Windows joins the names it makes with its own separator.
    std::replace(said.begin(), said.end(), '\\', '/');
#endif
    EXPECT_EQ(said, run.err);
    EXPECT_EQ(list_files(), with(set_files(5), run.made));
    for (const std::string& file : run.made) {
        if (file.size() > 8 && file.substr(file.size() - 8) == "data.bin") {
            EXPECT_TRUE(read_file(file) == bytes) << file;
        }
    }
#ifndef _WIN32
    // Nothing was made where a dangling link leads.
    EXPECT_FALSE(fs::exists("gone"));
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinDirectory, ::testing::ValuesIn(kDirectoryCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

#ifndef _WIN32
// ---- the progress line on a terminal of 50 columns --------------------------------------

// Columns of text that holds no wide character: its UTF-8 characters.
std::size_t columns_of(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

// tparts with standard error on a pseudo-terminal of `columns` columns (0: one that tells
// no width), COLUMNS set to `columns_variable` (or unset when empty), held for 600 ms once
// it has written `held_after` bytes so that the line is drawn again meanwhile. What the
// terminal showed, and the exit code.
TpartsRun run_on_terminal(const std::vector<std::string>& arguments, unsigned short columns,
                          const std::string& columns_variable, std::int64_t held_after) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    int program_side = -1;
    if (::openpty(&terminal, &program_side, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const char* from_environment = std::getenv("TPARTS_EXE");
    const std::string program =
        from_environment != nullptr && *from_environment != '\0' ? from_environment : TPARTS_EXE;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("can't fork");
    if (child == 0) {
        if (columns_variable.empty()) {
            ::unsetenv("COLUMNS");
        } else {
            ::setenv("COLUMNS", columns_variable.c_str(), 1);
        }
        ::dup2(program_side, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(program_side);
    std::string shown;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, static_cast<std::size_t>(got));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::ifstream io("/proc/" + std::to_string(child) + "/io");
        std::string key;
        std::int64_t written = -1;
        for (std::int64_t value = 0; io >> key >> value;) {
            if (key == "wchar:") written = value;
        }
        if (written >= held_after || written < 0 || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ::kill(child, SIGCONT);
    int status = 0;
    ::waitpid(child, &status, 0);
    reader.join();
    ::close(terminal);
    TpartsRun run;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    run.err = shown;
    return run;
}
#endif

struct WidthCase {
    const char* label;
    unsigned short terminal_columns;
    const char* columns_variable;
};

void PrintTo(const WidthCase& run, std::ostream* out) {
    *out << run.label;
}

const WidthCase kWidthCases[] = {
    {"the_terminal_tells_its_width", 50, ""},
    {"the_terminal_wins_over_COLUMNS", 50, "200"},
    {"COLUMNS_where_the_terminal_tells_none", 0, "50"},
};

class ProgressWidth : public TpartsTerminal, public ::testing::WithParamInterface<WidthCase> {};

// A split whose size is left to tparts reads a file twice, a count and then the split: the
// line stays one line of at most 49 columns, rewritten in place, and its bytes are of the
// file, never of the two reads added up.
TEST_P(ProgressWidth, TheLineFitsAndCountsTheFileOnce) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Wine offers no pseudo-terminal, nor SIGSTOP to hold the split");
#else
    const WidthCase& width = GetParam();
    const std::string name = "données d'une expérience assez longue.bin";
    const std::string bytes = random_bytes(std::size_t{64} << 20U, 3);
    write_file(name, bytes);
    const TpartsRun run =
        run_on_terminal({"split", "--progress", "--parts", "3", name}, width.terminal_columns,
                        width.columns_variable, std::int64_t{8} << 20);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The set name is shortened, which is told on a line of its own after the progress.
    const std::string told = "tparts: " + name + ": the set name was shortened to ";
    const std::size_t told_at = run.err.find(told);
    ASSERT_NE(told_at, std::string::npos) << run.err;
    const std::string progress = run.err.substr(0, told_at);
    EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
    ASSERT_EQ(progress.rfind('\r', 0), 0u) << progress;
    std::size_t drawn = 0;
    bool second_read_shown = false;
    for (std::size_t at = 1, next = 0; at <= progress.size(); at = next + 1) {
        next = std::min(progress.find('\r', at), progress.size());
        const std::string line = progress.substr(at, next - at);
        EXPECT_LE(columns_of(line), 49u) << line;
        if (line.find_first_not_of(' ') == std::string::npos) continue;  // a wipe
        ++drawn;
        EXPECT_EQ(line.rfind("tparts: donn", 0), 0u) << line;
        EXPECT_NE(line.find("..."), std::string::npos) << line;  // the name's middle left out
        // "NN%  A.B MiB of 64.0 MiB": the percentage is of both reads, the bytes of one.
        const std::size_t percent_at = line.find('%');
        const std::size_t of_at = line.find(" of 64.0 MiB");
        ASSERT_NE(percent_at, std::string::npos) << line;
        ASSERT_NE(of_at, std::string::npos) << line;
        const double percent = std::stod(line.substr(line.rfind(' ', percent_at) + 1));
        const std::string done = line.substr(percent_at + 3, of_at - percent_at - 3);
        const double in_units = std::stod(done);
        const bool mebibytes = done.find("MiB") != std::string::npos;
        EXPECT_TRUE(!mebibytes || in_units <= 64.0) << line;
        second_read_shown = second_read_shown || (percent >= 50 && percent < 100);
    }
    EXPECT_GE(drawn, 2u) << progress;
    EXPECT_TRUE(second_read_shown) << progress;
    EXPECT_EQ(list_files().size(), 5u);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressWidth, ::testing::ValuesIn(kWidthCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// Without a width to keep to, the line shows everything: both reads of the one job.
TEST_F(TpartsTerminal, AWideLineShowsWhichReadItIs) {
    write_file("data.bin", random_bytes(100000, 4));
    const TpartsRun run = run_tparts({"split", "--progress", "--parts", "3", "data.bin"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.rfind("\rtparts: data.bin  ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" of 97.7 KiB  (read 1 of 2)  "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("195.3 KiB"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("0 B of 97.7 KiB  (read 2 of 2)"), std::string::npos) << run.err;
}

// ---- verify names the part that grew, and where in its file -----------------------------

struct GrownCase {
    const char* label;
    std::size_t bytes;  // of data.bin, split at 30000 characters a part
    bool line_break;    // a CR LF in part 03 at byte 1000 before it grows
    std::string offset;
    std::string after;  // what is said next; "" for the checksum's verdict alone
};

void PrintTo(const GrownCase& run, std::ostream* out) {
    *out << run.label;
}

// `cat 03 04 > 03` with 04 left in place: part 03 is named, with the byte of its file where
// what it holds beyond the others begins; the damage that follows in the parts after it is
// not blamed on them. Where 04 was the last part, 03 now ends the set, and 04 is a stray.
const GrownCase kGrownCases[] = {
    {"in_the_middle", 150000, false, "30000", ""},
    {"counted_past_line_breaks", 150000, true, "30002", ""},
    {"into_the_last_part", 100000, false, "30000",
     "tparts: data_bin04.txt: a stray part: the set ends in data_bin03.txt\n"},
};

class GrownPart : public TpartsTerminal, public ::testing::WithParamInterface<GrownCase> {};

TEST_P(GrownPart, IsNamedWithWhereItsExtraBegins) {
    const GrownCase& run = GetParam();
    make_set(run.bytes);
    std::string grown = read_file("data_bin03.txt");
    if (run.line_break) grown.insert(1000, "\r\n");
    grown += read_file("data_bin04.txt");
    write_file("data_bin03.txt", grown);
    const Files set = list_files();
    const std::string characters = std::to_string(grown.size() - (run.line_break ? 2 : 0));
    const std::string named = "tparts: data_bin03.txt: grown: holds " + characters +
                              " characters where the other parts before the last hold 30000; "
                              "the extra begins at offset " +
                              run.offset + "\n";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"verify"}, std::vector<std::string>{"join", "--output", "b"}}) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> arguments = command;
        arguments.emplace_back("data_bin00.txt");
        const TpartsRun checked = run_tparts(arguments);
        EXPECT_EQ(checked.exit_code, 1);
        ASSERT_EQ(checked.err.rfind(named, 0), 0u) << checked.err;
        const std::string rest = checked.err.substr(named.size());
        if (run.after.empty()) {
            // Only the checksum's verdict, which names no part.
            EXPECT_EQ(rest.rfind("tparts: data_bin.sha256: the ", 0), 0u) << rest;
            EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
        } else {
            EXPECT_EQ(rest, run.after);
        }
        EXPECT_EQ(list_files(), set);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GrownPart, ::testing::ValuesIn(kGrownCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// ---- set codes as -c takes them ---------------------------------------------------------

struct CodeCase {
    const char* label;
    const char* code;   // as given to -c
    const char* shown;  // as info shows it
};

void PrintTo(const CodeCase& run, std::ostream* out) {
    *out << run.label;
}

const CodeCase kCodeCases[] = {
    {"upper_bytes", "\\xA1\\xb0\\xC5\\xD8", "\\xA1\\xB0\\xC5\\xD8"},
    {"a_backslash", "A\\BC", "A\\x5CBC"},
    {"a_backslash_before_x", "\\x5Cx41", "\\x5Cx41"},
    {"printable", "Q#7~", "Q#7~"},
};

class CodeShown : public TpartsTerminal, public ::testing::WithParamInterface<CodeCase> {};

// What info shows, given to -c again, makes the same header.
TEST_P(CodeShown, AsCTakesIt) {
    const CodeCase& run = GetParam();
    write_file("a.txt", "a few words");
    ASSERT_EQ(run_tparts({"split", "-q", "-c", run.code, "a.txt"}).exit_code, 0);
    const TpartsRun info = run_tparts({"info", "a_txt00.txt"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("\nset code: " + std::string(run.shown) + "\n"), std::string::npos)
        << info.out;
    write_file("b.txt", "a few words");
    ASSERT_EQ(run_tparts({"split", "-q", "-c", run.shown, "b.txt"}).exit_code, 0);
    EXPECT_EQ(read_file("b_txt00.txt").substr(0, 8), read_file("a_txt00.txt").substr(0, 8));
    EXPECT_EQ(list_files(), with({}, {"a.txt", "a_txt.sha256", "a_txt00.txt", "b.txt",
                                      "b_txt.sha256", "b_txt00.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeShown, ::testing::ValuesIn(kCodeCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// A header whose set code holds a byte no code may hold (though a part may) names it as -c
// would write it.
TEST_F(TpartsTerminal, ARefusedCodeByteShowsAsCWritesIt) {
    make_set(1000);
    std::string first = read_file("data_bin00.txt");
    first[5] = '\xD9';
    write_file("data_bin00.txt", first);
    const TpartsRun verify = run_tparts({"verify", "data_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err,
              "tparts: data_bin00.txt: the set code in the header holds \\xD9, which a set code "
              "may not hold\n");
    EXPECT_EQ(verify.out, "");
}

#ifndef _WIN32
// On a command line of bytes, a code of three bytes is refused with the byte escaped.
TEST_F(TpartsTerminal, ARefusedCodeArgumentShowsItsBytesEscaped) {
    write_file("a.txt", "a few words");
    const TpartsRun split = run_tparts({"split", "-c",
                                        "\xA1"
                                        "BC",
                                        "a.txt"});
    EXPECT_EQ(split.exit_code, 2);
    EXPECT_EQ(
        split.err.rfind("tparts: --code: set code '\\xA1BC' must be exactly four characters", 0),
        0u)
        << split.err;
    EXPECT_EQ(list_files(), Files{"a.txt"});
}
#endif

// ---- one is one ---------------------------------------------------------------------------

struct CountCase {
    const char* label;
    std::string behind;  // added behind the end mark
    std::string said;
};

void PrintTo(const CountCase& run, std::ostream* out) {
    *out << run.label;
}

const CountCase kCountCases[] = {
    {"one_character", "x", "1 character behind the end mark"},
    {"two_characters", "x\r\ny", "2 characters behind the end mark"},
};

class Counts : public TpartsTerminal, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, ReadAsTheyShould) {
    const CountCase& run = GetParam();
    make_set(1000, {"--no-checksum"});
    const std::string sound = read_file("data_bin00.txt");
    write_file("data_bin00.txt", sound + run.behind);
    const TpartsRun verify = run_tparts({"verify", "data_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_EQ(verify.err, "tparts: data_bin00.txt: " + run.said + " at offset " +
                              std::to_string(sound.size() - 1) + "\n");
    // A sound set of one part, as verify counts it.
    write_file("data_bin00.txt", sound);
    const TpartsRun again = run_tparts({"verify", "data_bin00.txt"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.out.rfind("data_bin00.txt: sound, 1 part, 1000 bytes", 0), 0u) << again.out;
    EXPECT_EQ(list_files(), with({}, {"data.bin", "data_bin00.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Counts, ::testing::ValuesIn(kCountCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

#ifndef _WIN32
// ---- an interrupted join ----------------------------------------------------------------

// The one process this test has started and not yet waited for.
int only_child() {
    std::vector<int> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        int parent = 0;
        char state = 0;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &state, &parent) != 2) {
            continue;
        }
        if (parent == ::getpid()) children.push_back(std::stoi(name));
    }
    if (children.size() != 1) throw std::runtime_error("not exactly one child process");
    return children.front();
}

std::int64_t bytes_written(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    for (std::int64_t value = 0; io >> key >> value;) {
        if (key == "wchar:") return value;
    }
    return -1;
}
#endif

struct InterruptCase {
    const char* label;
    std::vector<std::string> join;  // after "join"; the part comes last
    std::string err;
    Files made;  // besides the set
};

void PrintTo(const InterruptCase& run, std::ostream* out) {
    *out << run.label;
}

const InterruptCase kInterruptCases[] = {
    {"into_a_file",
     {"--output", "back.dat"},
     "tparts: back.dat: interrupted; the partly rebuilt file is removed\n",
     {}},
    {"into_a_directory_it_made",
     {"-o", "out"},
     "tparts: out/data.bin: interrupted; the partly rebuilt file is removed\n",
     {"out"}},
    {"to_standard_output",
     {"--stdout"},
     "tparts: standard output: interrupted; only part of the file went there\n",
     {}},
};

class InterruptedJoin : public TpartsTerminal,
                        public ::testing::WithParamInterface<InterruptCase> {};

// Ctrl-C with 16 MiB of the file written: one line says what became of it, whichever read
// or write the signal broke, and only the set stays (and the directory made for the file).
TEST_P(InterruptedJoin, SaysOnceWhatBecameOfTheFile) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no SIGSTOP to hold the join");
#else
    const InterruptCase& run = GetParam();
    write_file("data.bin", random_bytes(std::size_t{128} << 20U, 9));
    ASSERT_EQ(run_tparts({"split", "-q", "-s", "5M", "data.bin"}).exit_code, 0);
    const Files set = list_files();
    std::vector<std::string> arguments = {"join"};
    arguments.insert(arguments.end(), run.join.begin(), run.join.end());
    arguments.emplace_back("data_bin00.txt");
    TpartsProcess join(arguments);
    const int pid = only_child();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bytes_written(pid) < (std::int64_t{16} << 20) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    join.send(SIGSTOP);
    join.send(SIGINT);
    join.send(SIGCONT);
    const TpartsRun ended = join.wait();
    EXPECT_EQ(ended.signal, SIGINT);
    EXPECT_EQ(ended.err, run.err);
    EXPECT_EQ(list_files(), with(set, {}));
    for (const std::string& directory : run.made) EXPECT_TRUE(fs::is_directory(directory));
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedJoin, ::testing::ValuesIn(kInterruptCases),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

}  // namespace
}  // namespace textparts::test
