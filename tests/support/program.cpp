#include "tests/support/program.hpp"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace textparts::test {

namespace {

// CTest names the executable in the environment; a plain build of the tests knows where it
// was built.
std::string program_path() {
    if (const char* path = std::getenv("TEXTPARTS_EXE"); path != nullptr && *path != '\0')
        return path;
    return TEXTPARTS_EXE;
}

}  // namespace

#ifdef _WIN32

int run_textparts_within(int /*seconds*/) {
    // Nothing the Windows suite runs can wait on a pipe.
    return run_textparts();
}

int run_textparts(const std::vector<std::string>& arguments, bool /*unprivileged*/) {
    const std::string program = program_path();
    std::vector<const char*> argv{program.c_str()};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    // Wine, busy with other work, now and then fails to start a process at all. The program
    // has then not run, so trying again changes nothing a test looks at.
    for (int attempt = 1;; ++attempt) {
        const auto code = _spawnv(_P_WAIT, program.c_str(), argv.data());
        if (code >= 0) return static_cast<int>(code);
        if (attempt == 3) {
            throw std::runtime_error("can't start " + program + ": " + std::strerror(errno));
        }
        Sleep(200);
    }
}

#else

namespace {

// Waits for the child to end, at most `seconds` when that is positive; a child that keeps
// running is killed, so that no test hangs with it.
int wait_for(pid_t child, int seconds) {
    int wait_status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const pid_t ended = ::waitpid(child, &wait_status, seconds > 0 ? WNOHANG : 0);
        if (ended == child) break;
        if (ended != 0) throw std::runtime_error("can't wait for textparts");
        if (std::chrono::steady_clock::now() > deadline) {
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &wait_status, 0);
            throw std::runtime_error("textparts still ran after " + std::to_string(seconds) + " s");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (!WIFEXITED(wait_status)) throw std::runtime_error("textparts did not exit normally");
    return WEXITSTATUS(wait_status);
}

int start_and_wait(const std::vector<std::string>& arguments, bool unprivileged, int seconds) {
    const std::string program = program_path();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The ordinary user may not be able to reach the build directory (a checkout in a
    // private temporary directory, say), so the program is opened while still root and
    // started from that descriptor.
    const bool drop = unprivileged && ::geteuid() == 0;
    const int program_fd = drop ? ::open(program.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (drop && program_fd < 0) throw std::runtime_error("can't open " + program);
    const pid_t child = ::fork();
    if (child < 0) {
        if (program_fd >= 0) ::close(program_fd);
        throw std::runtime_error("can't fork");
    }
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (drop) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
            ::fexecve(program_fd, argv.data(), environ);
        } else {
            ::execv(program.c_str(), argv.data());
        }
        ::_exit(127);
    }
    if (program_fd >= 0) ::close(program_fd);
    return wait_for(child, seconds);
}

}  // namespace

int run_textparts(const std::vector<std::string>& arguments, bool unprivileged) {
    return start_and_wait(arguments, unprivileged, 0);
}

int run_textparts_within(int seconds) {
    return start_and_wait({}, false, seconds);
}

#endif

}  // namespace textparts::test
