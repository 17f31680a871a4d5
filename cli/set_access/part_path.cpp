#include "cli/set_access/part_path.hpp"

#include <array>
#include <cstdio>

namespace textparts::cli {

std::string part_path(const std::string& prefix, int number) {
    std::array<char, 8> suffix{};
    (void)std::snprintf(suffix.data(), suffix.size(), "%02d.txt", number);
    return prefix + suffix.data();
}

}  // namespace textparts::cli
