/*
 * Builds a set's name from a base name, with room made for a short extension before the stem goes
 * in.
 */
#include "parts/set_name.hpp"

namespace textparts {

namespace {

// An extension this long or shorter survives the shortening of a long name.
constexpr std::size_t kKeptExtensionLength = 15;

}  // namespace

NameText set_name_for(std::string_view base_name) {
    const std::size_t dot = base_name.rfind('.');
    // A dot in first place starts no extension, so ".profile" stays whole.
    const bool has_extension = dot != std::string_view::npos && dot != 0;
    const std::string_view stem = has_extension ? base_name.substr(0, dot) : base_name;
    const std::string_view extension =
        has_extension ? base_name.substr(dot + 1) : std::string_view();

    NameText name;
    if (!has_extension) {
        name.append(base_name);
        return name;
    }
    const std::size_t full_length = stem.size() + 1 + extension.size();
    if (full_length > NameText::max_length && extension.size() <= kKeptExtensionLength) {
        // With the limit of 39, "txt" leaves the stem 39 - 1 - 3 = 35 characters; the 1 is the
        // '_'.
        name.append(stem.substr(0, NameText::max_length - 1 - extension.size()));
    } else {
        name.append(stem);
    }
    name.push_back('_');
    name.append(extension);
    return name;
}

}  // namespace textparts
