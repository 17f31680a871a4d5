#pragma once

#include <cstdint>
#include <string_view>

namespace textparts {

// Why a gzip stream was refused. A reader takes exactly one member and nothing after it, so
// that a stream that is not what the writer made is never taken for it.
enum class GzipFault : std::uint8_t {
    none,
    bad_header,      // not a gzip header: magic, method, reserved flags or the header's CRC
    name_too_long,   // the original name is longer than any file name
    bad_data,        // the deflate data is not valid
    bad_crc,         // the CRC-32 of the bytes does not match the trailer's
    bad_length,      // the length of the bytes does not match the trailer's ISIZE
    trailing_bytes,  // bytes after the end of the stream
    second_member,   // a second gzip member after the first
    truncated,       // the stream stops before its end
    out_of_memory,   // zlib could not allocate its state
};

// The fault in a few words, for a message: "the CRC-32 does not match the data".
std::string_view gzip_fault_words(GzipFault fault);

}  // namespace textparts
