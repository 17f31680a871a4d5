/*
 * Moves the process into a new temporary directory that is removed at exit. Relative paths on the
 * command line are made absolute first, because fs::absolute resolves them against the current
 * directory, which changes at the end. The rewritten arguments and the pointers to them live in
 * static storage, as argv refers to them after the call returns.
 */
#include "tests/fuzz/scratch_directory.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace textparts::fuzz {

namespace {

namespace fs = std::filesystem;

// Flags whose value is a path.
constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};

fs::path& scratch_path() {
    static fs::path path;
    return path;
}

void remove_scratch_directory() {
    std::error_code ignored;
    fs::remove_all(scratch_path(), ignored);
}

// libFuzzer keeps the pointers it is given for as long as it runs.
std::vector<std::string>& kept_arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

std::string made_absolute(std::string_view argument) {
    if (argument.empty()) return std::string(argument);
    if (argument.front() != '-') return fs::absolute(argument).string();
    for (const std::string_view flag : kPathFlags) {
        if (argument.starts_with(flag) && argument.size() > flag.size()) {
            return std::string(flag) + fs::absolute(argument.substr(flag.size())).string();
        }
    }
    return std::string(argument);
}

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

}  // namespace

void enter_scratch_directory(int* argc, char*** argv) {
    std::vector<std::string>& arguments = kept_arguments();
    bool has_artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        const std::string_view argument = (*argv)[i];
        has_artifact_prefix = has_artifact_prefix || argument.starts_with(kPathFlags[0]);
        arguments.push_back(i == 0 ? std::string(argument) : made_absolute(argument));
    }
    if (!has_artifact_prefix) {
        // The empty last component adds the closing slash, which is needed because libFuzzer puts
        // the prefix directly before the file name.
        arguments.push_back(std::string(kPathFlags[0]) + (fs::current_path() / "").string());
    }
    static std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    // Pointers are taken once the vector has stopped growing, since a reallocation may move a
    // short string's characters.
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();

    std::string name = (fs::temp_directory_path() / "textparts-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) fail("mkdtemp");
    // This first use constructs the static path before atexit is called, so the handler runs
    // before the path is destroyed.
    scratch_path() = name;
    if (std::atexit(remove_scratch_directory) != 0) fail("atexit");
    if (::chdir(name.c_str()) != 0) fail("chdir");
}

}  // namespace textparts::fuzz
