/*
 * Models how a settings file turns into join fields: reading it in text mode, writing CR LF line
 * ends, and cutting the text into lines of limited length.
 */
#include "tests/fuzz/reference_settings.hpp"

#include <algorithm>
#include <array>

namespace textparts::fuzz {

std::string text_mode_reference(std::string_view raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1A'; ++i) {
        // Only the CR touching the LF goes: CR CR LF comes out as CR LF.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    return text;
}

std::string with_crlf_line_ends(std::string_view text) {
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

ReferenceJoinFields join_fields_reference(std::string_view text) {
    constexpr std::size_t kMaxLine = 79;
    std::array<std::string, 5> lines;
    std::size_t at = 0;
    for (std::string& line : lines) {
        if (at == text.size()) break;
        const std::size_t end = std::min(text.find('\n', at), text.size());
        line = std::string(text.substr(at, std::min(end - at, kMaxLine)));
        // The NUL cuts the field only; whether the line is too long is still judged by its full
        // length up to the LF.
        line = line.substr(0, line.find('\0'));
        if (end - at > kMaxLine) {
            // A path that did not fit is not used cut short.
            if (&line == &lines.back()) line.clear();
            break;
        }
        at = end == text.size() ? end : end + 1;
    }
    return {lines[3], lines[4]};
}

}  // namespace textparts::fuzz
