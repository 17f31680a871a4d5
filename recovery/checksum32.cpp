/*
 * Forwards to ISA-L's gzip CRC-32, whose result can seed the next call.
 */
#include "recovery/checksum32.hpp"

#include <isa-l/crc.h>

namespace textparts::recovery {

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    return crc32_gzip_refl(crc, bytes, count);
}

}  // namespace textparts::recovery
