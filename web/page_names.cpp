#include "web/page_names.hpp"

#include <cstddef>
#include <cstdint>

#include "sets/part_names.hpp"

namespace textparts::web {

namespace {

// The bytes of the character a lead byte begins; 0 for a continuation byte or none of UTF-8.
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool continues(std::string_view name, std::size_t from, std::size_t count) {
    if (from + count > name.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if ((static_cast<std::uint8_t>(name[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

}  // namespace

std::string whole_characters(std::string_view name) {
    std::string whole;
    whole.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t length = sequence_length(static_cast<std::uint8_t>(name[at]));
        if (length > 0 && continues(name, at + 1, length - 1)) {
            whole.append(name.substr(at, length));
            at += length;
        } else {
            ++at;  // a lead without its continuation, or a continuation without its lead
        }
    }
    return whole;
}

std::string part_name(const NameText& set_name, std::int32_t index) {
    return part_file_name(whole_characters(set_name.view()), index);
}

}  // namespace textparts::web
