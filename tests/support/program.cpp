#include "tests/support/program.hpp"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#else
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
    const auto code = _spawnv(_P_WAIT, program.c_str(), argv.data());
    if (code < 0) throw std::runtime_error("can't start " + program);
    return static_cast<int>(code);
}

#else

int run_textparts(const std::vector<std::string>& arguments, bool unprivileged) {
    const std::string program = program_path();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("can't fork");
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (unprivileged && ::geteuid() == 0 &&
            (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wait_status = 0;
    if (::waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) {
        throw std::runtime_error("textparts did not exit normally");
    }
    return WEXITSTATUS(wait_status);
}

#endif

}  // namespace textparts::test
