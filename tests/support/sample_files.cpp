#include "tests/support/sample_files.hpp"

#include <random>

#include "testdata/sample_bytes.hpp"

namespace textparts::test {

namespace {

using Fill = void (*)(std::uint8_t* at, std::size_t length, std::uint64_t seed);

std::string made_up(Fill fill, std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    fill(reinterpret_cast<std::uint8_t*>(bytes.data()), size, seed);
    return bytes;
}

}  // namespace

std::string random_bytes(std::size_t size, std::uint64_t seed) {
    return made_up(&testdata::fill_random, size, seed);
}

namespace {

// Random bytes with runs of the lengths where the count field changes shape, each at every
// offset from a record start.
std::string with_runs(std::uint64_t seed) {
    std::string bytes;
    std::mt19937_64 random(seed);
    for (const std::size_t length : {3u, 4u, 76u, 77u, 78u, 153u, 154u, 155u, 1000u}) {
        for (int offset = 0; offset < 3; ++offset) {
            bytes += random_bytes(static_cast<std::size_t>(offset) + 3 * (random() % 4), random());
            bytes += std::string(length, static_cast<char>(random()));
        }
    }
    return bytes;
}

// Runs that cross the 200000-byte chunk boundaries of the input, and runs longer than a
// buffer, at the end and in the middle.
std::string across_chunks(std::uint64_t seed) {
    std::string bytes = random_bytes(199990, seed);
    bytes += std::string(30, 'A');
    bytes += random_bytes(200000 - 20 - 2, seed + 1);
    bytes += std::string(450001, '\0');
    bytes += random_bytes(5, seed + 2);
    bytes += std::string(200000, '\xFF');
    return bytes;
}

std::string all_byte_values() {
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(round == 1 ? 255 - b : b);
    }
    return bytes;
}

}  // namespace

void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.name << " (" << sample.bytes.size() << " bytes)";
}

std::vector<Sample> round_trip_samples() {
    return {Sample{"empty", "", 0},
            Sample{"one_byte", "\x5A", 0},
            Sample{"two_bytes", std::string("\xFF\x00", 2), 0},
            Sample{"three_equal", "\x07\x07\x07", 0},
            Sample{"three_bytes", "a\r\n", 0},
            Sample{"all_byte_values", all_byte_values(), 0},
            Sample{"runs", with_runs(7), 0},
            Sample{"across_chunks", across_chunks(11), 1},
            Sample{"random", random_bytes(1 << 20, 3), 1},
            Sample{"random_odd", random_bytes(600001, 5), 2},
            Sample{"text", made_up(&testdata::fill_prose, 700000, 9), 0}};
}

}  // namespace textparts::test
