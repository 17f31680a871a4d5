// A set's checksum file (sets/checksum_line): what the formatter writes reads back as the
// same digest and name, and, for sha256sum's own reading, what tparts and the page take
// from one line held to what `sha256sum -c` takes from it.
//
// Input: 32 bytes of digest, then a name; the same input whole is also read as one line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sets/checksum_line.hpp"
#include "sets/file_names.hpp"
#include "tests/fuzz/byte_reader.hpp"
#include "tests/fuzz/reference_checksum.hpp"
#include "tests/fuzz/require.hpp"

namespace textparts::fuzz {

namespace {

std::string hex_of(std::string_view bytes, bool upper_case) {
    const std::string_view digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < 32; ++i) {
        const auto byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U;
        hex += digits[byte >> 4U];
        hex += digits[byte & 0xFU];
    }
    return hex;
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Any name a file can have (not empty, no NUL) comes back from the formatted line, for
// tparts and the page and for sha256sum alike.
void check_round_trip(std::string_view digest_bytes, std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return;
    const std::string hex = hex_of(digest_bytes, false);
    const std::string line = format_checksum_line({hex, std::string(name)});
    TEXTPARTS_REQUIRE(line.ends_with('\n') && line.find('\n') == line.size() - 1,
                      "a formatted checksum line of more than one line");
    const ChecksumFileReading read = parse_checksum_file(line);
    TEXTPARTS_REQUIRE(read.fault == ChecksumFileFault::none, "a formatted line does not read");
    TEXTPARTS_REQUIRE(read.line.hex_digest == hex, "a formatted line reads as another digest");
    TEXTPARTS_REQUIRE(read.line.file_name == name, "a formatted line reads as another name");
    TEXTPARTS_REQUIRE(!read.binary, "a formatted line reads as binary");
    const std::optional<ReferenceChecksumLine> theirs =
        checksum_line_reference(std::string_view(line).substr(0, line.size() - 1));
    TEXTPARTS_REQUIRE(theirs.has_value(), "sha256sum would not read a formatted line");
    TEXTPARTS_REQUIRE(theirs->hex_digest == hex && theirs->file_name == name,
                      "sha256sum would read a formatted line as another file");
}

// One line, as a file of that line alone, with and without its LF or CR LF.
void check_against_sha256sum(std::string_view line) {
    const std::optional<ReferenceChecksumLine> theirs = checksum_line_reference(line);
    for (const std::string& text :
         {std::string(line), std::string(line) + "\n", std::string(line) + "\r\n"}) {
        if (text.ends_with("\r\n") && line.ends_with('\r')) continue;  // sha256sum drops one CR
        const ChecksumFileReading ours = parse_checksum_file(text);
        if (!theirs) {
            TEXTPARTS_REQUIRE(ours.fault != ChecksumFileFault::none,
                              "a line sha256sum -c refuses accepted");
            continue;
        }
        if (ours.fault != ChecksumFileFault::none) {
            // Refused where sha256sum would look for a file no set can name.
            TEXTPARTS_REQUIRE(
                check_file_name(theirs->file_name, NameRules::posix).fault != FileNameFault::none,
                "a line sha256sum -c accepts refused");
            continue;
        }
        TEXTPARTS_REQUIRE(ours.line_number == 1, "the one line read as another");
        TEXTPARTS_REQUIRE(ours.line.hex_digest == lower_case(theirs->hex_digest),
                          "a line read as another digest than sha256sum reads");
        TEXTPARTS_REQUIRE(ours.binary == theirs->binary, "binary mode read otherwise");
        // sha256sum stops a name at a NUL; one that holds one is no name to write.
        TEXTPARTS_REQUIRE(ours.line.file_name == theirs->file_name ||
                              (ours.line.file_name.starts_with(theirs->file_name) &&
                               ours.line.file_name.find('\0') != std::string::npos &&
                               check_file_name(ours.line.file_name, NameRules::posix).fault !=
                                   FileNameFault::none),
                          "a line read as another file than sha256sum reads");
    }
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts::fuzz;
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    ByteReader reader(data, size);
    const std::string_view digest = reader.bytes(32);
    check_round_trip(digest, reader.rest());
    check_against_sha256sum(whole.substr(0, whole.find('\n')));
    return 0;
}
