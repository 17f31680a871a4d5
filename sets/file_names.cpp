#include "sets/file_names.hpp"

#include "common/device_names.hpp"

namespace textparts {

namespace {

constexpr bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is
// none there (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void append_escaped(std::string& out, unsigned char c) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[c >> 4U]);
    out.push_back(kDigits[c & 0xFU]);
}

}  // namespace

FileNameCheck check_file_name(std::string_view name, NameRules rules) {
    if (name.empty()) return {FileNameFault::empty, 0};
    if (name == ".") return {FileNameFault::dot, 0};
    if (name == "..") return {FileNameFault::dot_dot, 0};
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/') return {FileNameFault::slash, i};
        if (c == '\\') return {FileNameFault::backslash, i};
        if (c == ':') return {FileNameFault::colon, i};
        if (is_control(c)) return {FileNameFault::control_byte, i};
    }
    if (rules == NameRules::windows) {
        if (is_windows_device_name(name)) return {FileNameFault::device, 0};
        if (name.back() == '.' || name.back() == ' ') {
            return {FileNameFault::final_dot_or_space, name.size() - 1};
        }
    }
    return {};
}

std::string escape_for_terminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (is_control(c)) {
                append_escaped(out, c);
            } else {
                out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_length(text.substr(i));
        // U+0080-U+009F are C2 80 to C2 9F.
        const bool c1_control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (length == 0 || c1_control) {
            const std::size_t escaped = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < escaped; ++k) {
                append_escaped(out, static_cast<unsigned char>(text[i + k]));
            }
            i += escaped;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

namespace {

// An extension this long or shorter survives the shortening of a long name, as in the back
// end's rule.
constexpr std::size_t kKeptExtensionLength = 15;

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// `text` cut to at most `length` bytes, not inside a UTF-8 character: the cut goes back over
// the continuation bytes of a character whose lead byte begins a sequence, so that bytes of
// other encodings are cut where they fall.
std::string_view cut_at_character(std::string_view text, std::size_t length) {
    if (text.size() <= length) return text;
    std::size_t cut = length;
    while (cut > 0 && length - cut < 3 && is_continuation(text[cut])) --cut;
    const auto lead = static_cast<unsigned char>(text[cut]);
    return text.substr(0, lead >= 0xC2U && lead <= 0xF4U ? cut : length);
}

}  // namespace

CutSetName set_name_at_characters(std::string_view base_name) {
    const std::size_t dot = base_name.rfind('.');
    const bool has_extension = dot != std::string_view::npos && dot != 0;
    CutSetName answer;
    if (!has_extension) {
        (void)answer.name.append(cut_at_character(base_name, NameText::max_length));
        answer.shortened = answer.name.size() < base_name.size();
        return answer;
    }
    const std::string_view stem = base_name.substr(0, dot);
    const std::string_view extension = base_name.substr(dot + 1);
    const bool keeps_extension =
        base_name.size() > NameText::max_length && extension.size() <= kKeptExtensionLength;
    const std::size_t most = NameText::max_length;
    if (keeps_extension) {
        (void)answer.name.append(cut_at_character(stem, most - 1 - extension.size()));
    } else {
        (void)answer.name.append(cut_at_character(stem, most));
    }
    // The '_' and what of the extension fits, itself cut at a character.
    if (answer.name.size() < most) {
        (void)answer.name.push_back('_');
        (void)answer.name.append(cut_at_character(extension, most - answer.name.size()));
    }
    answer.shortened = answer.name.size() < base_name.size();
    return answer;
}

}  // namespace textparts
