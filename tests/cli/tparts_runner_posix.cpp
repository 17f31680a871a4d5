/*
 * Starts tparts as a child process and gathers its exit status and output, in one call or while
 * the test goes on. Both ways go through start(), which forks with unnamed files as the standard
 * streams, and finish(), which waits for the child, then reads those files and closes them. With a
 * terminal, a thread collects standard error into shown_ instead, and wait() joins it before using
 * the text. Since finish() uses up the files, wait() is for one call per object.
 */
#include "tests/cli/tparts_runner.hpp"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace textparts::test {

namespace {

std::string program_path() {
    // A variable set to the empty string counts as unset, so the compiled-in path is used.
    if (const char* path = std::getenv("TPARTS_EXE"); path != nullptr && *path != '\0') return path;
    return TPARTS_EXE;
}

// An unnamed temporary file, so that nothing shows in the test's directory.
std::FILE* anonymous_file() {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("can't create a temporary file");
    return file;
}

std::string read_all(std::FILE* file) {
    std::string text;
    // The child writes through the same file offset, which is left at the end of its output.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    (void)std::fclose(file);
    return text;
}

}  // namespace

struct TpartsProcess::Outputs {
    std::FILE* out = anonymous_file();
    std::FILE* err = anonymous_file();
};

namespace {

int start(const std::vector<std::string>& arguments, const std::string& input, std::FILE* out,
          std::FILE* err, int err_fd = -1) {
    const std::string program = program_path();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the arguments by this null; the other pointers borrow from `program`
    // and `arguments`, which outlive the fork.
    argv.push_back(nullptr);
    std::FILE* in = anonymous_file();
    (void)std::fwrite(input.data(), 1, input.size(), in);
    (void)std::fflush(in);
    // Flushed and rewound before the fork, as the child shares the offset and would otherwise
    // start reading at the end.
    std::rewind(in);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("can't fork");
    // If execv fails, _exit leaves without running the test's exit handlers or flushing its copied
    // buffers, and 127 becomes the exit_code.
    if (child == 0) {
        ::dup2(::fileno(in), STDIN_FILENO);
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(err_fd >= 0 ? err_fd : ::fileno(err), STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    (void)std::fclose(in);
    return child;
}

TpartsRun finish(int child, std::FILE* out, std::FILE* err) {
    int wait_status = 0;
    if (::waitpid(child, &wait_status, 0) != child) throw std::runtime_error("lost tparts");
    TpartsRun run;
    if (WIFEXITED(wait_status)) run.exit_code = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
    run.out = read_all(out);
    run.err = read_all(err);
    return run;
}

}  // namespace

TpartsRun run_tparts(const std::vector<std::string>& arguments, const std::string& input) {
    std::FILE* out = anonymous_file();
    std::FILE* err = anonymous_file();
    TpartsRun run = finish(start(arguments, input, out, err), out, err);
    if (run.signal != 0) throw std::runtime_error("tparts did not exit normally");
    return run;
}

TpartsProcess::TpartsProcess(const std::vector<std::string>& arguments, bool on_terminal)
    : outputs_(std::make_unique<Outputs>()) {
    int terminal_side = -1;
    if (on_terminal && ::openpty(&terminal_, &terminal_side, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // Without a terminal, terminal_side is still -1 and start() uses the err file.
    pid_ = start(arguments, {}, outputs_->out, outputs_->err, terminal_side);
    // While this process held its copy open, the reader would never see the terminal end.
    if (terminal_side >= 0) {
        ::close(terminal_side);
        // Read as it comes: once the program's side closes, Linux may drop what is left.
        reader_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(terminal_, buffer, sizeof buffer)) > 0;) {
                shown_.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }
}

TpartsProcess::~TpartsProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
    if (reader_.joinable()) reader_.join();
}

void TpartsProcess::send(int signal_number) const {
    ::kill(pid_, signal_number);
}

TpartsRun TpartsProcess::wait() {
    const int child = pid_;
    // Cleared first, so that the destructor doesn't kill or wait for a process already reaped,
    // even if finish() throws.
    pid_ = -1;
    TpartsRun run = finish(child, outputs_->out, outputs_->err);
    if (reader_.joinable()) {
        // shown_ has no lock; it is complete and free to read only after the join.
        reader_.join();
        run.err = shown_;
    }
    return run;
}

}  // namespace textparts::test
