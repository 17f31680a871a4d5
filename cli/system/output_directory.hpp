#pragma once
// The directory a command writes into, made where it is missing.

#include <string>

namespace textparts::cli {

// Makes `directory` and each missing directory above it, as mkdir -p does, and says so when
// `verbose`. A name that is there already must be a directory or a link to one; a link that
// leads nowhere is refused rather than followed, so no directory is made through one. True
// for an empty path (the current directory); otherwise complains.
bool make_output_directory(const std::string& directory, bool verbose);

}  // namespace textparts::cli
