#pragma once

#include <cstddef>
#include <cstdint>

namespace textparts::testdata {

// SplitMix64: tiny and the same everywhere, unlike the standard distributions, whose output
// differs between standard libraries. Needs nothing but the integer types, so the checks that
// run on a bare emulated processor use it too.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number below `bound` (bound > 0); the bias is far too small to matter here.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }

  private:
    std::uint64_t state_;
};

}  // namespace textparts::testdata
