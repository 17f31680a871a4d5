// The Linux stand-in for Windows paths: backslash paths become slash paths at the moment a
// file is opened.

#include <algorithm>

#include "platform/native.hpp"

namespace textparts::platform::native {

std::string path(std::string_view program_path) {
    std::string native(program_path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

}  // namespace textparts::platform::native
