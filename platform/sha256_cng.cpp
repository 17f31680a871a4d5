/*
 * Computes SHA-256 through CNG: the constructor opens the algorithm provider and creates a hash on
 * it, update() feeds that hash in as many pieces as come, and finish() takes the digest out. A
 * failing status from any of these calls becomes a std::runtime_error.
 */
#include <windows.h>

#include <bcrypt.h>

#include <limits>
#include <stdexcept>

#include "platform/sha256.hpp"

namespace textparts::platform {

namespace {

// NTSTATUS is signed: errors are negative, while zero and the informational codes count as
// success.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

// Windows' own CNG: an algorithm handle and a hash object that CNG allocates itself.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    State() = default;
    ~State() {
        // The hash goes before the provider it was made from. Either handle may still be null when
        // the constructor stopped partway.
        if (hash != nullptr) (void)BCryptDestroyHash(hash);
        if (algorithm != nullptr) (void)BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!succeeded(
            BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(const std::uint8_t* data, std::size_t size) {
    // BCryptHashData takes a 32-bit length.
    constexpr std::size_t kMostPerCall = std::numeric_limits<ULONG>::max();
    while (size > 0) {
        // With a 64-bit size_t, 5368709120 bytes go as 4294967295 and then 1073741825.
        const std::size_t piece = size < kMostPerCall ? size : kMostPerCall;
        if (!succeeded(BCryptHashData(state_->hash, const_cast<PUCHAR>(data),
                                      static_cast<ULONG>(piece), 0))) {
            throw std::runtime_error("SHA-256 failed");
        }
        data += piece;
        size -= piece;
    }
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    if (!succeeded(
            BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

}  // namespace textparts::platform
