/*
 * Writes and reads the one-line checksum file that sha256sum understands. Reading goes from
 * parse_checksum_file, which cuts the text into lines and skips empty ones and comments, to
 * read_line, which strips the leading blanks and the escape mark and picks the tagged or the
 * untagged reader. Both readers start from the fault not_a_line and clear it only when digest and
 * name have been accepted, so an early return reports a bad line. Nothing is kept between calls,
 * and the results own copies of their text.
 */
#include "sets/checksum_line.hpp"

#include <optional>

namespace textparts {

namespace {

// SHA-256 gives 32 bytes, written as two digits each.
constexpr std::size_t kHexDigits = 64;
constexpr std::string_view kTag = "SHA256";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::size_t hex_run(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && is_hex(text[length])) ++length;
    return length;
}

// Expects hex digits only. Lowering them here lets digests be compared as plain strings whichever
// case the file used.
std::string lower_case(std::string_view hex) {
    std::string lower(hex);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// sha256sum's escapes: \\, \n and \r, nothing else, and no NUL.
std::optional<std::string> unescape(std::string_view name) {
    std::string plain;
    plain.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A file name can't hold a NUL, so an escaped name with one makes the whole line
        // unreadable.
        if (c == '\0') return std::nullopt;
        if (c != '\\') {
            plain.push_back(c);
            continue;
        }
        // Steps on to the character behind the backslash; a backslash that ends the name has none
        // and is refused.
        if (++i == name.size()) return std::nullopt;
        switch (name[i]) {
            case '\\':
                plain.push_back('\\');
                break;
            case 'n':
                plain.push_back('\n');
                break;
            case 'r':
                plain.push_back('\r');
                break;
            // Also takes a NUL behind a backslash, which the test at the top of the loop does not
            // see.
            default:
                return std::nullopt;
        }
    }
    return plain;
}

struct LineReading {
    ChecksumFileFault fault = ChecksumFileFault::not_a_line;
    ChecksumLine line;
    bool binary = false;
};

// HEX, a blank, then ' ' or '*' and the name; or straight away the name (the form of BSD's
// `sha256 -r`), which sha256sum takes when what follows the blank is neither, or is all
// there is.
LineReading read_untagged(std::string_view rest, bool escaped) {
    LineReading reading;
    const std::size_t digits = hex_run(rest);
    // The third test also guarantees that rest[digits] exists, so the name can start at digits + 1
    // without running past the end.
    if (digits == 0 || digits == rest.size() || !is_blank(rest[digits])) return reading;
    // Tested only after a blank was found, so 32 digits, a blank and a name are reported as
    // another digest, while 32 digits alone are no checksum line.
    if (digits != kHexDigits) {
        reading.fault = ChecksumFileFault::other_digest;
        return reading;
    }
    std::string_view name = rest.substr(digits + 1);
    if (name.empty()) return reading;
    // Drops one mark at most: behind the first blank, " a.txt" gives a.txt and "  a.txt" gives "
    // a.txt", a name that begins with a space. A lone "*" is itself the name, so the name stays
    // non-empty.
    if (name.size() > 1 && (name.front() == ' ' || name.front() == '*')) {
        reading.binary = name.front() == '*';
        name.remove_prefix(1);
    }
    const std::optional<std::string> plain =
        escaped ? unescape(name) : std::optional<std::string>(name);
    if (!plain) return reading;
    reading.fault = ChecksumFileFault::none;
    reading.line = {lower_case(rest.substr(0, digits)), *plain};
    return reading;
}

// SHA256 (NAME) = HEX, as `sha256sum --tag` and BSD's `sha256` write it: the name runs to
// the last ')'.
LineReading read_tagged(std::string_view rest, bool escaped) {
    LineReading reading;
    // Relies on read_line having seen the tag at the front.
    rest.remove_prefix(kTag.size());
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '(') return reading;
    rest.remove_prefix(1);
    // Searching from the end keeps brackets in the name: "(a (1).txt) = HEX" gives "a (1).txt".
    // The digest behind it holds no bracket, so the last one closes the name.
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos) return reading;
    const std::string_view name = rest.substr(0, close);
    std::string_view digest = rest.substr(close + 1);
    while (!digest.empty() && is_blank(digest.front())) digest.remove_prefix(1);
    if (digest.empty() || digest.front() != '=') return reading;
    digest.remove_prefix(1);
    while (!digest.empty() && is_blank(digest.front())) digest.remove_prefix(1);
    const std::size_t digits = hex_run(digest);
    // The digits have to reach the end of the line; even a trailing blank makes it no checksum
    // line.
    if (digits != digest.size() || digits == 0) return reading;
    if (digits != kHexDigits) {
        reading.fault = ChecksumFileFault::other_digest;
        return reading;
    }
    const std::optional<std::string> plain =
        escaped ? unescape(name) : std::optional<std::string>(name);
    // Unlike the untagged form, "()" can get this far with an empty name, so that is refused here.
    if (!plain || plain->empty()) return reading;
    reading.fault = ChecksumFileFault::none;
    reading.line = {lower_case(digest), *plain};
    return reading;
}

// Blanks go first because the escape mark may stand behind them. The tag can't be mistaken for a
// digest, since 'S' is no hex digit; for the same reason a line tagged SHA512 ends up in
// read_untagged and is not_a_line.
LineReading read_line(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    return line.starts_with(kTag) ? read_tagged(line, escaped) : read_untagged(line, escaped);
}

}  // namespace

// The leading backslash depends on the whole name, so the name is built first: a\b becomes \HEX,
// two spaces and a\\b. The digest is written as given, so the caller supplies it in lower case.
std::string format_checksum_line(const ChecksumLine& line) {
    std::string name;
    name.reserve(line.file_name.size());
    bool escaped = false;
    for (const char c : line.file_name) {
        if (c == '\\' || c == '\n' || c == '\r') {
            name += c == '\\' ? "\\\\" : (c == '\n' ? "\\n" : "\\r");
            escaped = true;
        } else {
            name.push_back(c);
        }
    }
    return (escaped ? "\\" : "") + line.hex_digest + "  " + name + "\n";
}

ChecksumFileReading parse_checksum_file(std::string_view text) {
    ChecksumFileReading found;
    // Replaces the default fault none, which the loop uses as its sign that a checksum line has
    // already been read.
    found.fault = ChecksumFileFault::no_line;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without an LF the rest of the text was the last line, and emptying it ends the loop. An
        // LF at the very end starts no further line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        // sha256sum drops one CR before the LF, as a file written on Windows has it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Looks at the line before blanks are stripped: a line of spaces, or a '#' behind a space,
        // is not skipped but fails as not_a_line.
        if (line.empty() || line.front() == '#') continue;
        // Comes before read_line, so a second line is reported as one too many even when it is
        // malformed itself.
        if (found.fault == ChecksumFileFault::none) {
            return {ChecksumFileFault::more_than_one_line, number, {}, false};
        }
        LineReading reading = read_line(line);
        if (reading.fault != ChecksumFileFault::none) return {reading.fault, number, {}, false};
        found = {ChecksumFileFault::none, number, std::move(reading.line), reading.binary};
    }
    return found;
}

}  // namespace textparts
