#pragma once

#include <string>
#include <vector>

namespace textparts::test {

struct TpartsRun {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the real tparts executable in the working directory with `input` on its standard
// input; what it writes to standard output and error is caught outside that directory.
TpartsRun run_tparts(const std::vector<std::string>& arguments, const std::string& input = {});

}  // namespace textparts::test
