#pragma once

#include <filesystem>

namespace textparts::fuzz {

// Seeds for the recovery_part target: a recovery part's text as a writer makes it, cut,
// re-wrapped and damaged, and its manifest alone.
void write_recovery_part_seeds(const std::filesystem::path& directory);

}  // namespace textparts::fuzz
