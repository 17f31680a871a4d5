/*
 * Maps a GzipFault to a fixed phrase; the phrases are string literals, so the returned view stays
 * valid for the whole run.
 */
#include "compress/gzip_faults.hpp"

namespace textparts {

std::string_view gzip_fault_words(GzipFault fault) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when GzipFault gains one.
    switch (fault) {
        case GzipFault::none:
            return "no fault";
        case GzipFault::bad_header:
            return "not a gzip header";
        case GzipFault::name_too_long:
            return "the gzip header's file name is too long";
        case GzipFault::bad_data:
            return "the compressed data is damaged";
        case GzipFault::bad_crc:
            return "the CRC-32 does not match the data";
        case GzipFault::bad_length:
            return "the length does not match the data";
        case GzipFault::trailing_bytes:
            return "bytes follow the end of the gzip stream";
        case GzipFault::second_member:
            return "a second gzip stream follows the first";
        case GzipFault::truncated:
            return "the gzip stream is cut short";
        case GzipFault::out_of_memory:
            return "no memory for the decompression";
    }
    // Reached only by a value that is no enumerator, such as one from a cast.
    return "unknown fault";
}

}  // namespace textparts
