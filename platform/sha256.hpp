#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace textparts::platform {

// SHA-256 from the system's own library: OpenSSL's libcrypto on Linux, CNG (bcrypt) on
// Windows. Only tparts uses it; textparts depends on the standard library alone.
class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const std::uint8_t* data, std::size_t size);
    // The digest of everything given; the object is spent afterwards.
    Digest finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, as sha256sum writes it.
std::string to_hex(const Sha256::Digest& digest);

}  // namespace textparts::platform
