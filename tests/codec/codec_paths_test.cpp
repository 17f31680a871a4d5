#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/code_paths.hpp"
#include "tests/support/cores.hpp"

namespace textparts {
namespace {

std::string random_bytes(std::size_t size, std::uint64_t seed, int alphabet = 256) {
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % static_cast<unsigned>(alphabet));
    return bytes;
}

// Files that make the bulk steps stop at every position of a vector and at chunk ends.
std::vector<std::string> files() {
    std::vector<std::string> files = {random_bytes(1 << 20, 1), random_bytes(300000, 2, 3),
                                      random_bytes(199999, 3), random_bytes(200001, 4)};
    // A run starting at each of the first 40 groups, and a pair of equal bytes that is no run.
    for (std::size_t group = 0; group < 40; ++group) {
        std::string bytes = random_bytes(600, group);
        bytes.replace(3 * group, 3, 3, '\x42');
        bytes.replace(3 * group + 31, 2, 2, '\x17');
        files.push_back(bytes);
    }
    // Runs of every short length, everywhere, and runs across the 200000-byte chunks.
    std::string runs;
    std::mt19937_64 random(5);
    while (runs.size() < 500000) {
        runs += random_bytes(random() % 40, random());
        runs += std::string(3 + random() % 9, static_cast<char>(random()));
    }
    runs.replace(199990, 30, 30, 'R');
    files.push_back(runs);
    files.push_back(std::string(450000, '\0') + random_bytes(1000, 6) + std::string(200000, 'x'));
    return files;
}

// Packed texts, valid and damaged: characters packed text never uses, end marks, run and
// final-run marks at every place of a vector.
std::vector<std::string> texts() {
    std::vector<std::string> texts;
    for (const std::string& file : files()) texts.push_back(test::encode(file).bytes);
    const std::string plain = test::encode(random_bytes(3000, 7)).bytes;
    for (const char odd : {'p', '{', '}', '|', '~', '\x80', '/', '\0', '\xFF'}) {
        for (std::size_t at = 0; at < 70; at += 3) {
            std::string text = plain;
            text[at] = odd;
            texts.push_back(text);
        }
        std::string text = texts.front();
        text[199999] = odd;
        texts.push_back(text);
    }
    texts.push_back(plain.substr(0, 2001));  // no end mark, cut inside a group
    return texts;
}

constexpr std::size_t kPieces[] = {test::kWhole, 200000, 4099, 31, 1};

TEST(CodecPaths, EncoderWritesTheSameTextAtTheSamePoints) {
    test::expect_paths_agree(files(), kPieces, [](const std::string& input, std::size_t piece) {
        return test::encode(input, piece);
    });
}

TEST(CodecPaths, DecoderWritesTheSameBytesAtTheSamePoints) {
    test::expect_paths_agree(texts(), kPieces, [](const std::string& text, std::size_t piece) {
        return test::decode(text, piece);
    });
}

}  // namespace
}  // namespace textparts
