// The calls of OpenSSL 1.1.1, still in 3.x: SHA256_Update reaches the same SHA-NI and AVX2
// code as EVP_DigestUpdate, but EVP's first use sets up the whole provider machinery, which
// took 2.2 MiB of memory here (over a third of a whole join), where these take a few KiB.
#define OPENSSL_API_COMPAT 10101

#include <openssl/sha.h>

#include <stdexcept>

#include "platform/sha256.hpp"

namespace textparts::platform {

struct Sha256::State {
    SHA256_CTX context{};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (SHA256_Init(&state_->context) != 1) throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const std::uint8_t* data, std::size_t size) {
    if (SHA256_Update(&state_->context, data, size) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    if (SHA256_Final(digest.data(), &state_->context) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

}  // namespace textparts::platform
