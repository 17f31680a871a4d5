#pragma once

#include <filesystem>

namespace textparts::fuzz {

// Seeds for the gzip_reader target: streams the writer makes, whole and cut, and inputs for
// the writer with a change to make.
void write_gzip_reader_seeds(const std::filesystem::path& directory);

}  // namespace textparts::fuzz
