/*
 * Splits the set name at its last underscore to build the joined name, so "ab_cd" gives "ab_.cd".
 */
#include "codec/output_name.hpp"

namespace textparts {

FixedString<NameText::max_length + 1> output_name_for(std::string_view set_name) {
    const std::size_t underscore = set_name.rfind('_');
    FixedString<NameText::max_length + 1> name;
    // A lone leading underscore counts as none: "_ab" gives "_ab_".
    if (underscore == std::string_view::npos || underscore == 0) {
        name.append(set_name);
        name.push_back('_');
    } else {
        name.append(set_name.substr(0, underscore + 1));
        name.push_back('.');
        name.append(set_name.substr(underscore + 1));
    }
    return name;
}

}  // namespace textparts
