#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace textparts::cli {

// `name` as a message shows a name that may come from a file: quoted, with every byte that
// could drive a terminal escaped.
std::string quoted_name(std::string_view name);

// Nothing when tparts may write a file of this name on this system; otherwise why not, as
// a phrase to follow "which" or "it": "holds a backslash".
std::optional<std::string> name_fault(std::string_view name);

}  // namespace textparts::cli
