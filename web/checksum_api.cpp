// The page's checksum file: read with the one reading tparts makes too, with the one check of
// the name it gives, and written with tparts' one writer (sets/checksum_line.hpp).

#include <cstdint>
#include <string>
#include <string_view>

#include "sets/checksum_line.hpp"
#include "web/page_answer.hpp"
#include "web/set_messages.hpp"

using namespace textparts;
using namespace textparts::web;

extern "C" {

// Reads the `length` bytes of a checksum file at `text`: kOk with the digest
// (tp_answer_digest()) and the name of the file it was made for (tp_answer_name()), or
// kBadSet and tp_message() says why the file can't be used, to follow its file's name ("holds
// no checksum line").
std::int32_t tp_read_checksum(const std::uint8_t* text, std::int32_t length) {
    g_answer.name.clear();
    g_answer.digest.clear();
    const ChecksumFileReading reading = parse_checksum_file(
        {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
    if (reading.fault != ChecksumFileFault::none) {
        return answer(kBadSet, messages::checksum_problem(reading));
    }
    const std::string& name = reading.line.file_name;
    if (const std::string problem = messages::name_problem(name); !problem.empty()) {
        return answer(kBadSet, messages::unsafe_checksum_name(name, problem));
    }
    g_answer.name = name;
    g_answer.digest = reading.line.hex_digest;
    return answer(kOk, {});
}

// The checksum line for the file `name` (UTF-8, NUL-ended) whose SHA-256 is the 64 lower-case
// hex digits at `hex_digest`, as sha256sum writes it: a name holding a backslash, CR or LF in
// its escaped form. Valid until the next call into the module.
const char* tp_checksum_line(const char* hex_digest, const char* name) {
    static std::string line;
    line = format_checksum_line({hex_digest, name});
    return line.c_str();
}

const char* tp_answer_digest() {
    return g_answer.digest.c_str();
}

}  // extern "C"
