#pragma once

#include <string>
#include <string_view>

namespace textparts::cli {

// What join and verify say of the rebuilt file's content: that it matches the checksum file,
// or that there was none to confirm it. A sound set may still be the wrong file (parts of
// equal size swapped, parts of two versions of it), which only its SHA-256 shows.
inline std::string checksum_verdict(bool checked, std::string_view checksum_name) {
    return (checked ? "matches " : "content not confirmed: there is no ") +
           std::string(checksum_name);
}

}  // namespace textparts::cli
