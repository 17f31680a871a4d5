#pragma once

#include <string>
#include <vector>

namespace textparts::test {

// Runs the real textparts executable in the working directory and returns its exit code.
// With `unprivileged`, a test process running as root runs the program as an ordinary user,
// so that file permissions hold for it; the working directory must then be open to all.
int run_textparts(const std::vector<std::string>& arguments = {}, bool unprivileged = false);

// The same for a job that might hang (a pipe where a file belongs): a program still running
// after `seconds` is killed and the test fails with an exception.
int run_textparts_within(int seconds);

}  // namespace textparts::test
