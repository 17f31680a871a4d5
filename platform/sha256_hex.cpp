/*
 * Writes each byte as two digits, high half first: 0xA5 gives "a5", so a digest gives 64
 * characters.
 */
#include "platform/sha256.hpp"

namespace textparts::platform {

std::string to_hex(const Sha256::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

}  // namespace textparts::platform
