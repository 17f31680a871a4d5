// The page's reading of a checksum file: the one reading tparts makes too
// (sets/checksum_line.hpp), with the one check of the name it gives.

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

const char* tp_answer_digest() {
    return g_answer.digest.c_str();
}

}  // extern "C"
