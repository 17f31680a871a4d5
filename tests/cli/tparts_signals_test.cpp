// tparts against signals, closed pipes, full disks and FIFOs: it never hangs, never leaves a
// file behind, and never calls a result that did not arrive a success.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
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
// Signals, FIFOs, /dev/full and pipes closed under a writer are POSIX's.
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(reason)

// ---- what the tests hold tparts with ----------------------------------------------------

// What /proc says of a process: its state ('T' stopped, 'Z' ended, 0 once it is gone)
// and its parent.
struct ProcessStat {
    char state = 0;
    int parent = 0;
};

ProcessStat stat_of(const fs::path& process) {
    std::ifstream stat(process / "stat");
    std::string line;
    ProcessStat found;
    // "PID (NAME) STATE PPID ...": the name may hold anything, the state and the parent
    // follow its last parenthesis.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return found;
    if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", &found.state, &found.parent) !=
        2) {
        return {};
    }
    return found;
}

char state_of(int pid) {
    return stat_of("/proc/" + std::to_string(pid)).state;
}

// The one process this test has started and not yet waited for: tparts.
int only_child() {
    std::vector<int> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (stat_of(entry.path()).parent == ::getpid()) children.push_back(std::stoi(name));
    }
    if (children.size() != 1) throw std::runtime_error("not exactly one child process");
    return children.front();
}

// The bytes a process has written so far (its parts, its rebuilt file), -1 when unknown.
std::int64_t bytes_written(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    for (std::int64_t value = 0; io >> key >> value;) {
        if (key == "wchar:") return value;
    }
    return -1;
}

// Stops tparts (SIGSTOP) in the middle of its work, once it has written `bytes`, whatever
// names its files go by meanwhile; false when it ended first.
bool stop_once_written(const TpartsProcess& process, std::int64_t bytes) {
    const int pid = only_child();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bytes_written(pid) < bytes) {
        const char state = state_of(pid);
        if (state == 'Z' || state == 0 || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    process.send(SIGSTOP);
    for (char state = state_of(pid); state != 'T'; state = state_of(pid)) {
        if (state == 'Z' || state == 0) return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits (up to 20 s) until a process holds `path` open.
bool wait_until_open(int pid, const fs::path& path) {
    const fs::path wanted = fs::canonical(path);
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (fs::directory_iterator it(descriptors, error), end; !error && it != end;
             it.increment(error)) {
            if (fs::read_symlink(it->path(), error) == wanted) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A signal's disposition for the processes started meanwhile, as nohup leaves SIGHUP.
class Disposition {
  public:
    Disposition(int signal_number, void (*handler)(int))
        : signal_(signal_number), previous_(std::signal(signal_number, handler)) {}
    ~Disposition() { (void)std::signal(signal_, previous_); }
    Disposition(const Disposition&) = delete;
    Disposition& operator=(const Disposition&) = delete;

  private:
    int signal_;
    void (*previous_)(int);
};

// A reader that waits at a FIFO's open for a writer is let go after a few seconds: the
// FIFO is opened for writing and closed again, so that a run that hangs there ends, and
// the test can tell that it hung.
class FifoRescue {
  public:
    explicit FifoRescue(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
    ~FifoRescue() { stop(); }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    // True when something waited at the FIFO long enough to need letting go.
    bool stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return needed_;
    }

  private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
        while (!done_) {
            // Only a reader that waits lets this open succeed.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                needed_ = true;
                (void)::close(fd);
            }
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::atomic<bool> needed_{false};
    std::thread thread_;
};

std::string program_path() {
    if (const char* path = std::getenv("TPARTS_EXE"); path != nullptr && *path != '\0') return path;
    return TPARTS_EXE;
}

// tparts with its standard output on `out` (a pipe, /dev/full), which this process then
// closes; `meanwhile` runs while tparts does. Standard error is caught as the runner does.
TpartsRun run_with_output(
    const std::vector<std::string>& arguments, int out,
    const std::function<void()>& meanwhile = [] {}) {
    const std::string program = program_path();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::FILE* err = std::tmpfile();
    if (err == nullptr) throw std::runtime_error("can't create a temporary file");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("can't fork");
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    (void)::close(out);
    meanwhile();
    int status = 0;
    if (::waitpid(child, &status, 0) != child) throw std::runtime_error("lost tparts");
    TpartsRun run;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    std::rewind(err);
    std::array<char, 4096> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), err)) > 0;) {
        run.err.append(buffer.data(), got);
    }
    (void)std::fclose(err);
    return run;
}

// A pipe whose ends stay out of tparts but where the test hands one over.
std::array<int, 2> make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    return ends;
}

void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) throw std::runtime_error("can't write into the pipe");
        done += static_cast<std::size_t>(wrote);
    }
}
#endif

class Signals : public ::testing::Test {
  protected:
    // A file of 128 MiB, whose split or join at 5M characters a part is long enough to be
    // stopped while it writes.
    static std::string make_large_file() {
        std::string bytes = random_bytes(std::size_t{128} << 20U, 34);
        write_file("set.dat", bytes);
        return bytes;
    }
    // The parts of set.dat at 30000 characters, and its bytes.
    static std::string make_set(std::size_t size = 100000) {
        std::string bytes = random_bytes(size, 21);
        write_file("set.dat", bytes);
        const TpartsRun run = run_tparts({"split", "-s", "0", "set.dat"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        std::error_code ignored;
        fs::remove("set_dat.sha256", ignored);
        return bytes;
    }

    ScratchDir dir_;
};

#ifndef _WIN32
// What a signal during a split or a join does: end it, its files removed, or nothing.
struct SignalCase {
    const char* name;
    int signal;
    bool ignored_from_the_start;  // as nohup starts a program
    bool ends_the_job;
};

// SIGHUP (a closed terminal) stops a job as SIGINT does; SIGPIPE (a closed reader of its
// messages, say) stops none; a SIGHUP that the job was started ignoring stays ignored.
constexpr SignalCase kSignalCases[] = {
    {"SIGHUP", SIGHUP, false, true},
    {"SIGPIPE", SIGPIPE, false, false},
    {"SIGHUP under nohup", SIGHUP, true, false},
};

// Starts `arguments`, stops the job once it has written `bytes`, sends the case's signal
// and lets it go on.
TpartsRun signalled_run(const SignalCase& signal_case, const std::vector<std::string>& arguments,
                        std::int64_t bytes) {
    std::optional<Disposition> nohup;
    if (signal_case.ignored_from_the_start) nohup.emplace(signal_case.signal, SIG_IGN);
    TpartsProcess job(arguments);
    nohup.reset();
    EXPECT_TRUE(stop_once_written(job, bytes)) << "the job ended before it could be held";
    job.send(signal_case.signal);
    job.send(SIGCONT);
    return job.wait();
}
#endif

// A split stopped with 16 MiB of its parts written, then signalled: no part stays behind,
// and the next split of the same file needs no --force.
TEST_F(Signals, ASignalDuringASplitLeavesNoPartBehind) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no POSIX signals");
#else
    make_large_file();
    for (const SignalCase& signal_case : kSignalCases) {
        SCOPED_TRACE(signal_case.name);
        const TpartsRun run =
            signalled_run(signal_case, {"split", "-s", "5M", "set.dat"}, 16 << 20);
        if (signal_case.ends_the_job) {
            EXPECT_EQ(run.signal, signal_case.signal);
            EXPECT_EQ(run.err, "tparts: set.dat: interrupted; the parts written are removed\n");
            EXPECT_EQ(list_files(), Files{"set.dat"});
            const TpartsRun again = run_tparts({"split", "-s", "5M", "set.dat"});
            EXPECT_EQ(again.exit_code, 0) << again.err;
        } else {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.err, "");
        }
        // The set is whole either way.
        const TpartsRun verify = run_tparts({"verify", "set_dat00.txt"});
        EXPECT_EQ(verify.exit_code, 0) << verify.err;
        EXPECT_EQ(verify.out.rfind("set_dat00.txt: sound, 36 parts, 134217728 bytes", 0), 0u)
            << verify.out;
        for (const std::string& name : list_files()) {
            if (name != "set.dat") fs::remove(name);
        }
    }
#endif
}

// A join stopped with 16 MiB of the rebuilt file written, then signalled: no temporary
// file stays, under whatever name, and the next join needs no --force.
TEST_F(Signals, ASignalDuringAJoinLeavesNoFileBehind) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no POSIX signals");
#else
    make_large_file();
    ASSERT_EQ(run_tparts({"split", "--no-checksum", "-s", "5M", "set.dat"}).exit_code, 0);
    std::error_code ignored;
    const Files set = list_files();
    for (const SignalCase& signal_case : kSignalCases) {
        SCOPED_TRACE(signal_case.name);
        const TpartsRun run =
            signalled_run(signal_case, {"join", "--output", "back.dat", "set_dat00.txt"}, 16 << 20);
        if (signal_case.ends_the_job) {
            EXPECT_EQ(run.signal, signal_case.signal);
            // Told once, for the part or the write the signal cut short.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.rfind("tparts: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("nterrupted"), std::string::npos) << run.err;
            EXPECT_EQ(list_files(), set);
            const TpartsRun again = run_tparts({"join", "--output", "back.dat", "set_dat00.txt"});
            EXPECT_EQ(again.exit_code, 0) << again.err;
        } else {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.err,
                      "tparts: back.dat: content not confirmed: there is no set_dat.sha256\n");
        }
        Files joined = set;
        joined.push_back("back.dat");
        std::sort(joined.begin(), joined.end());
        EXPECT_EQ(list_files(), joined);
        EXPECT_TRUE(read_file("back.dat") == read_file("set.dat"));
        fs::remove("back.dat", ignored);
    }
#endif
}

// Results that do not arrive are a failure told in one line: into a full disk, into a pipe
// closed before the first byte, or after the first byte as `| head -c1` closes it.
TEST_F(Signals, LostResultsAreAFailure) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no /dev/full, nor a signal for a closed pipe");
#else
    make_set(1000000);
    const Files files = list_files();
    enum class Output { full_disk, closed_pipe, closed_after_a_byte };
    struct Case {
        std::vector<std::string> arguments;
        Output output;
        const char* reason;
    };
    const Case cases[] = {
        {{"info", "set_dat00.txt"}, Output::full_disk, "No space left on device"},
        {{"verify", "set_dat00.txt"}, Output::full_disk, "No space left on device"},
        {{"join", "--stdout", "set_dat00.txt"}, Output::full_disk, "No space left on device"},
        {{"info", "set_dat00.txt"}, Output::closed_pipe, "Broken pipe"},
        {{"verify", "set_dat00.txt"}, Output::closed_pipe, "Broken pipe"},
        {{"join", "--stdout", "set_dat00.txt"}, Output::closed_pipe, "Broken pipe"},
        {{"join", "--stdout", "set_dat00.txt"}, Output::closed_after_a_byte, "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.reason);
        TpartsRun run;
        if (c.output == Output::full_disk) {
            run = run_with_output(c.arguments, ::open("/dev/full", O_WRONLY | O_CLOEXEC));
        } else {
            const std::array<int, 2> pipe = make_pipe();
            if (c.output == Output::closed_pipe) (void)::close(pipe[0]);
            run = run_with_output(c.arguments, pipe[1], [&] {
                if (c.output != Output::closed_after_a_byte) return;
                char first = 0;
                EXPECT_EQ(::read(pipe[0], &first, 1), 1);
                (void)::close(pipe[0]);
            });
        }
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, std::string("tparts: standard output: ") + c.reason + "\n");
        EXPECT_EQ(list_files(), files);
    }
#endif
}

// A FIFO where a part or a checksum file belongs is refused at once, writer or none: it
// would be read for ever, or wait for ever at its open.
TEST_F(Signals, AFifoInASetIsRefusedWithoutWaiting) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no FIFOs in the file system");
#else
    struct Case {
        const char* fifo;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"set_dat00.txt", {"join", "verify", "info"}},
        {"set_dat02.txt", {"join", "verify", "info"}},
        {"set_dat.sha256", {"join", "verify"}},
    };
    for (const Case& c : cases) {
        make_set();
        fs::remove(c.fifo);
        ASSERT_EQ(::mkfifo(c.fifo, 0600), 0);
        const Files files = list_files();
        for (const std::string& command : c.commands) {
            SCOPED_TRACE(command + " with a FIFO as " + c.fifo);
            FifoRescue rescue(c.fifo);
            const TpartsRun run = run_tparts({command, "set_dat00.txt"});
            EXPECT_FALSE(rescue.stop()) << "tparts waited at the FIFO";
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err, "tparts: " + std::string(c.fifo) + ": is not a plain file\n");
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(list_files(), files);
        }
        for (const std::string& name : files) fs::remove(name);
    }
#endif
}

// A FIFO or a pipe given as the file to split (`tparts split <(command)` names one) is read
// as standard input is; with nothing writing into it, it is refused at once rather than
// split as an empty file or waited for.
TEST_F(Signals, AFifoToSplitIsReadAsItComes) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("Windows has no FIFOs in the file system");
#else
    ASSERT_EQ(::mkfifo("in.dat", 0600), 0);
    {
        FifoRescue rescue("in.dat");
        const TpartsRun run = run_tparts({"split", "in.dat"});
        EXPECT_FALSE(rescue.stop()) << "tparts waited at the FIFO";
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err,
                  "tparts: in.dat: is a FIFO that nothing writes into (start its writer first)\n");
        EXPECT_EQ(list_files(), Files{"in.dat"});
    }

    // Less than a pipe holds, so that the test's writes never wait for tparts.
    const std::string bytes = random_bytes(60000, 7);
    enum class Source { fifo_with_a_writer, pipe_by_name };
    for (const Source source : {Source::fifo_with_a_writer, Source::pipe_by_name}) {
        SCOPED_TRACE(source == Source::fifo_with_a_writer ? "FIFO" : "/dev/fd");
        fs::create_directories("out");
        int writer = -1;
        int reader = -1;  // the test's own, kept until the bytes are in
        std::string argument = "in.dat";
        if (source == Source::fifo_with_a_writer) {
            // Open for reading and writing: a writer that needs no reader to open.
            writer = ::open("in.dat", O_RDWR | O_CLOEXEC);
            ASSERT_GE(writer, 0);
        } else {
            const std::array<int, 2> pipe = make_pipe();
            reader = pipe[0];
            writer = pipe[1];
            // Only the reading end goes to tparts, by its name as a shell would give it.
            ASSERT_EQ(::fcntl(reader, F_SETFD, 0), 0);
            argument = "/dev/fd/" + std::to_string(reader);
        }
        TpartsProcess split({"split", "-o", "out", argument});
        // A FIFO that no process holds open loses what it held.
        if (source == Source::fifo_with_a_writer) {
            EXPECT_TRUE(wait_until_open(only_child(), "in.dat"));
        }
        write_all(writer, bytes);
        (void)::close(writer);
        if (reader >= 0) (void)::close(reader);
        const TpartsRun run = split.wait();
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(list_files("out").size(), 4u);  // three parts and the checksum file
        const TpartsRun join = run_tparts({"join", "--stdout", "out"});
        EXPECT_EQ(join.exit_code, 0) << join.err;
        EXPECT_TRUE(join.out == bytes);
        fs::remove_all("out");
    }
    EXPECT_EQ(list_files(), Files{"in.dat"});
#endif
}

}  // namespace
}  // namespace textparts::test
