#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace textparts::test {

std::string random_bytes(std::size_t size, std::uint64_t seed);

// A file the round-trip suites split and join, and the size level they split it at.
struct Sample {
    std::string name;
    std::string bytes;
    int size_level;
};

void PrintTo(const Sample& sample, std::ostream* out);

// Empty and tiny files, every byte value, runs of every length class at every offset, runs
// across chunk boundaries, random bytes and text.
std::vector<Sample> round_trip_samples();

}  // namespace textparts::test
