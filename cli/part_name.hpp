#pragma once

#include <string>

namespace textparts::cli {

// The prefix of a part path NAMEnn.txt: the path without its two-digit number and ".txt",
// so that part_path(prefix, nn) names it again. False for a path whose file name is not a
// part's. Looks only at the text: how tparts reads a PART argument once it is known to
// name a file.
bool prefix_of_part(const std::string& path, std::string& prefix);

}  // namespace textparts::cli
