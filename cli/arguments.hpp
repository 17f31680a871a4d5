#pragma once

// The command line as UTF-8, whatever the system hands over: on Windows argv is in the
// narrow code page, which can't hold every name, so the wide command line is read instead.
// arguments_posix.cpp and arguments_windows.cpp are the two sides.

#include <string>
#include <vector>

namespace textparts::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace textparts::cli
