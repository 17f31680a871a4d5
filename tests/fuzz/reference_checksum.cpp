/*
 * Reads one line of a SHA-256 checksum list into digest, name and mode, and judges names and text
 * by three separate tests. A line loses its carriage return, leading blanks and escape mark, then
 * goes to the tagged or the untagged form, and both end in with_name, which undoes the escapes.
 * The tests on names take the plain name, work on bytes and keep no state.
 */
#include "tests/fuzz/reference_checksum.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace textparts::fuzz {

namespace {

constexpr std::size_t kHexDigits = 64;

bool is_white(char c) {
    return c == ' ' || c == '\t';
}

bool all_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// \\, \n and \r, nothing else; no NUL, no backslash at the end.
std::optional<std::string> unescaped(std::string_view name) {
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0') return std::nullopt;
        if (name[i] != '\\') {
            plain += name[i];
            continue;
        }
        // A lone backslash at the end has nothing to escape; the check also keeps the ++i below
        // inside the name.
        if (i + 1 == name.size()) return std::nullopt;
        const char escaped = name[++i];
        if (escaped == '\\') {
            plain += '\\';
        } else if (escaped == 'n') {
            plain += '\n';
        } else if (escaped == 'r') {
            plain += '\r';
        } else {
            return std::nullopt;
        }
    }
    return plain;
}

std::optional<ReferenceChecksumLine> with_name(std::string hex, std::string_view name, bool escaped,
                                               bool binary) {
    std::optional<std::string> plain = escaped ? unescaped(name) : std::string(name);
    if (!plain) return std::nullopt;
    // A name that wasn't escaped ends at its first NUL, as a C string would; without one, find
    // gives npos and min keeps the full length.
    plain->resize(std::min(plain->find('\0'), plain->size()));
    return ReferenceChecksumLine{std::move(hex), std::move(*plain), binary};
}

// SHA256 [ ](NAME)<white>=<white>HEX: the name runs to the last ')'.
std::optional<ReferenceChecksumLine> tagged(std::string_view rest, bool escaped) {
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '(') return std::nullopt;
    rest.remove_prefix(1);
    // Searching from the back lets a name hold brackets: "(a)b) = HEX" names "a)b". An empty "()"
    // is accepted with an empty name.
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t at = close + 1;
    while (at < rest.size() && is_white(rest[at])) ++at;
    if (at == rest.size() || rest[at] != '=') return std::nullopt;
    ++at;
    while (at < rest.size() && is_white(rest[at])) ++at;
    const std::string_view hex = rest.substr(at);
    // The digest must run to the end of the line, so blanks or text behind it refuse the line.
    if (hex.size() != kHexDigits || !all_hex(hex)) return std::nullopt;
    return with_name(std::string(hex), rest.substr(0, close), escaped, false);
}

// HEX<white>[ |*]NAME, or HEX<white>NAME where the name begins with neither or is one
// character: exactly 64 hex digits, a white character, a name of one character at least.
std::optional<ReferenceChecksumLine> untagged(std::string_view rest, bool escaped) {
    // The smallest line is 64 digits, one white character and one character of name, which also
    // makes the indexing below valid.
    if (rest.size() < kHexDigits + 2) return std::nullopt;
    const std::string_view hex = rest.substr(0, kHexDigits);
    if (!all_hex(hex) || !is_white(rest[kHexDigits])) return std::nullopt;
    std::string_view name = rest.substr(kHexDigits + 1);
    bool binary = false;
    // One mark at most is taken off, and not when it is the whole name: "HEX *a" is binary "a",
    // "HEX *" is a file called "*", and "HEX  *a" is "*a" in text mode.
    if (name.size() > 1 && (name.front() == ' ' || name.front() == '*')) {
        binary = name.front() == '*';
        name.remove_prefix(1);
    }
    return with_name(std::string(hex), name, escaped, binary);
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::optional<ReferenceChecksumLine> checksum_line_reference(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // '#' is looked for before blanks are skipped, so an indented one is no comment and must pass
    // as a checksum line.
    if (line.empty() || line.front() == '#') return std::nullopt;
    std::size_t at = 0;
    while (at < line.size() && is_white(line[at])) ++at;
    const bool escaped = at < line.size() && line[at] == '\\';
    if (escaped) ++at;
    const std::string_view rest = line.substr(at);
    constexpr std::string_view kTag = "SHA256";
    // There is no falling back from the tagged form, and none is needed: 'S' is no hex digit, so
    // the untagged form would refuse the line too.
    if (rest.starts_with(kTag)) return tagged(rest.substr(kTag.size()), escaped);
    return untagged(rest, escaped);
}

bool leaves_its_directory_reference(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return true;
    // Separators are refused wherever they stand, the backslash and colon on every platform, while
    // a name such as "..a" passes.
    return std::any_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || is_control(static_cast<unsigned char>(c));
    });
}

bool windows_changes_reference(std::string_view name) {
    // Windows drops a dot or space at the end of a name, so the file would get another one.
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return true;
    // Device names count with an extension too, so the stem ends at the first dot and then loses
    // its spaces: "nul .txt" is compared as "NUL".
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") return true;
    // The length check keeps "COM10" and "COM" out; "COM0" fails on the digit range.
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// True as well for text that isn't valid UTF-8, since a terminal's reading of it can't be
// foretold. Newline and tab are controls here, so this suits a single line, not a whole text.
bool could_drive_a_terminal_reference(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (is_control(lead)) return true;
            ++at;
            continue;
        }
        // The code point of the sequence, from the bits its bytes carry.
        std::size_t length = 0;
        std::uint32_t point = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1FU;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0FU;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07U;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up.
            return true;
        }
        if (at + length > text.size()) return true;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return true;
            point = (point << 6U) | (next & 0x3FU);
        }
        // Indexed by sequence length, 2 to 4; the first two entries are fillers. C0 80 carries the
        // value 0, below 0x80, and is turned down as overlong.
        constexpr std::array<std::uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF) return true;  // overlong, too large
        if (point >= 0xD800 && point <= 0xDFFF) return true;             // a surrogate
        // C2 9B decodes to 0x9B and is caught here, while C2 A0 is 0xA0 and passes.
        if (point <= 0x9F) return true;                                  // a C1 control
        at += length;
    }
    return false;
}

}  // namespace textparts::fuzz
