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

int run_textparts(const std::vector<std::string>& arguments, bool unprivileged) {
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
    int wait_status = 0;
    if (::waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) {
        throw std::runtime_error("textparts did not exit normally");
    }
    return WEXITSTATUS(wait_status);
}

#endif

}  // namespace textparts::test
