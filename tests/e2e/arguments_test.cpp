/*
 * Checks that the program, when given arguments, prints one fixed line on standard error, exits
 * with 2 and leaves its directory alone. The capture helper swaps descriptor 2 for a file around
 * the run and puts it back; the tests then compare that file, the exit code and the directory
 * listing. Thin wrappers cover the Windows and POSIX names of the descriptor calls.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "tests/e2e/program_fixture.hpp"

namespace textparts::test {
namespace {

#ifdef _WIN32
int open_for_writing(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int duplicate(int fd) {
    return _dup(fd);
}
int duplicate_onto(int fd, int target) {
    return _dup2(fd, target);
}
int close_fd(int fd) {
    return _close(fd);
}
#else
// Truncation matters because the tests reuse one path for all argument lists: what is read back
// belongs to the latest run alone.
int open_for_writing(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
}
int duplicate(int fd) {
    return ::dup(fd);
}
int duplicate_onto(int fd, int target) {
    return ::dup2(fd, target);
}
int close_fd(int fd) {
    return ::close(fd);
}
#endif

constexpr int kStandardError = 2;
constexpr const char* kRefusal =
    "textparts: takes no arguments; a front end starts it in a directory holding file.ini and "
    "_123flag_ (from a terminal, use tparts)\n";

// Runs the program with its standard error sent to `path`, outside the directory it runs in.
int run_with_error_into(const std::string& path, const std::vector<std::string>& arguments) {
    (void)std::fflush(stderr);
    // Redirecting descriptor 2 closes what it referred to, so this duplicate is what keeps the
    // original standard error open to restore.
    const int saved = duplicate(kStandardError);
    const int file = open_for_writing(path.c_str());
    if (saved < 0 || file < 0 || duplicate_onto(file, kStandardError) < 0)
        throw std::runtime_error("can't send standard error to " + path);
    (void)close_fd(file);
    const int code = run_textparts(arguments);
    (void)duplicate_onto(saved, kStandardError);
    (void)close_fd(saved);
    return code;
}

// A person who types `textparts --help` gets a line on standard error and status 2; no job
// runs, whatever file.ini and the flag file ask for, and no flag file is made or changed.
class StartedWithArguments : public ProgramTest {};

// Each inner list needs at least one element, since the tests trace by front(). "8" is also the
// split mode digit, and "file.ini" names a file that one test really has.
const std::vector<std::vector<std::string>> kArgumentLists = {
    {"--help"}, {"-h"}, {"--version"}, {"8"}, {"split", "in.bin"}, {"file.ini"},
};

TEST_F(StartedWithArguments, RefusesAndLeavesTheDirectoryAsItWas) {
    const std::string error_file = dir_.path().string() + ".stderr";
    write_file("in.bin", "abc");
    // The settings describe a split that could run, so ignoring the arguments would show up as a
    // changed flag or extra files.
    write_file("file.ini", split_settings("", "in.bin"));
    for (const auto& arguments : kArgumentLists) {
        SCOPED_TRACE(arguments.front());
        write_file("_123flag_", "8");
        EXPECT_EQ(run_with_error_into(error_file, arguments), 2);
        EXPECT_EQ(read_file(error_file), kRefusal);
        EXPECT_EQ(flag(), "8");
        EXPECT_EQ(list_files(), (Files{"_123flag_", "file.ini", "in.bin"}));
    }
    (void)std::remove(error_file.c_str());
}

TEST_F(StartedWithArguments, MakesNoFlagFileInAnEmptyDirectory) {
    const std::string error_file = dir_.path().string() + ".stderr";
    for (const auto& arguments : kArgumentLists) {
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(run_with_error_into(error_file, arguments), 2);
        EXPECT_EQ(read_file(error_file), kRefusal);
        EXPECT_EQ(list_files(), Files{});
    }
    (void)std::remove(error_file.c_str());
}

}  // namespace
}  // namespace textparts::test
