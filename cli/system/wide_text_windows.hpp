#pragma once

// Windows takes non-ASCII paths and arguments whole only through its UTF-16 calls; tparts
// keeps UTF-8 and converts at those calls.

#include <string>
#include <string_view>

namespace textparts::cli {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace textparts::cli
