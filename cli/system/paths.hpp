#pragma once

// tparts keeps every path as UTF-8. std::filesystem reads plain strings in the system's
// narrow encoding, which on Windows is no UTF-8, so paths cross over as UTF-8 explicitly.

#include <filesystem>
#include <string>
#include <string_view>

namespace textparts::cli {

inline std::filesystem::path to_path(std::string_view utf8) {
    return {std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size())};
}

inline std::string from_path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

// The directory `path` is in: "." for a bare name.
inline std::string directory_of(const std::string& path) {
    const std::filesystem::path parent = to_path(path).parent_path();
    return parent.empty() ? std::string(".") : from_path(parent);
}

}  // namespace textparts::cli
