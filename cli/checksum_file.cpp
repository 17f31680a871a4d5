/*
 * Writes and reads the one-line checksum file beside a set. format_checksum_line escapes the file
 * name and read_checksum_file undoes that, so the two must change together. A file that does not
 * exist counts as success with an empty `line`, so callers have to look at the optional as well as
 * at the result.
 */
#include "cli/checksum_file.hpp"

#include <cerrno>
#include <memory>

#include "cli/messages.hpp"

namespace textparts::cli {

namespace {

constexpr std::size_t kHexDigits = 64;

// Lower case only: a digest in upper-case digits is refused as malformed.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string checksum_path(const std::string& prefix) {
    return prefix + ".sha256";
}

// sha256sum marks a line whose name holds a backslash or a line end with a leading
// backslash and escapes them.
std::string format_checksum_line(const ChecksumLine& line) {
    std::string name;
    bool escaped = false;
    for (const char c : line.file_name) {
        if (c == '\\' || c == '\n') {
            name += c == '\\' ? "\\\\" : "\\n";
            escaped = true;
        } else {
            name.push_back(c);
        }
    }
    return (escaped ? "\\" : "") + line.hex_digest + "  " + name + "\n";
}

bool read_checksum_file(const std::string& path, std::optional<ChecksumLine>& line,
                        FileError& error) {
    line.reset();
    if (!path_exists(path)) return true;
    InputFile file;
    if (!file.open(path, error)) return false;
    // A FIFO or a device would be read as it comes, maybe for ever.
    if (!file.is_regular()) {
        error = {path, "is not a plain file"};
        return false;
    }
    const auto chunk = std::make_unique<Chunk>();
    const std::int64_t got = file.read(*chunk, error);
    if (got < 0) return false;
    std::string text(reinterpret_cast<const char*>(chunk->data()), static_cast<std::size_t>(got));
    const bool escaped = !text.empty() && text.front() == '\\';
    if (escaped) text.erase(0, 1);
    // The least is 67 characters: 64 digits, two spaces and the line end. The size is tested
    // first, so back() never meets an empty string, and the one line end must be the last
    // character.
    if (text.size() < kHexDigits + 3 || text.back() != '\n' || text.find('\n') != text.size() - 1 ||
        text.compare(kHexDigits, 2, "  ") != 0) {
        error = {path, "is not one line in the sha256sum format"};
        return false;
    }
    ChecksumLine read{text.substr(0, kHexDigits), {}};
    for (const char c : read.hex_digest) {
        if (!is_hex(c)) {
            error = {path, "is not one line in the sha256sum format"};
            return false;
        }
    }
    // A text of 70 characters has a name of 70 - 64 - 3 = 3, starting at offset 66.
    const std::string name = text.substr(kHexDigits + 2, text.size() - kHexDigits - 3);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Escapes count only after a leading backslash. A backslash at the very end of the name
        // stays as it is.
        if (escaped && name[i] == '\\' && i + 1 < name.size()) {
            read.file_name.push_back(name[++i] == 'n' ? '\n' : name[i]);
        } else {
            read.file_name.push_back(name[i]);
        }
    }
    // Assigned only here, so every failure above leaves `line` empty.
    line = read;
    return true;
}

bool find_checksum(const std::string& path, std::optional<ChecksumLine>& line) {
    FileError error;
    if (read_checksum_file(path, line, error)) return true;
    complain_about(error.path, error.reason);
    return false;
}

}  // namespace textparts::cli
