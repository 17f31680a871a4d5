#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/code_paths.hpp"
#include "tests/support/cores.hpp"

namespace textparts {
namespace {

std::string random_text(std::size_t size, std::uint64_t seed, const std::string& alphabet) {
    std::mt19937_64 random(seed);
    std::string text(size, '0');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
}

std::string all_packed_characters() {
    std::string alphabet;
    for (char c = '0'; c <= '}'; ++c) alphabet += c;
    return alphabet;
}

// Packed texts where pairs are rare, common or everywhere, with the characters that stop a
// stretch (end mark, 0xFF, unsqueezable pairs) at every place of a vector.
std::vector<std::string> texts() {
    const std::string all = all_packed_characters();
    std::vector<std::string> texts = {random_text(700000, 1, all) + "~",
                                      random_text(300000, 2, "01") + "~",
                                      random_text(300000, 3, "}}}|0") + "~",
                                      random_text(200000, 4, all), random_text(400001, 5, all)};
    // Every number of characters short of a cut or a full buffer when a long stretch of
    // unpaired characters arrives: k pairs first, each one character in the set.
    for (std::size_t k = 0; k < 66; ++k) {
        std::string text;
        for (std::size_t i = 0; i < k; ++i) text += "00";
        texts.push_back(text + random_text(210000, 100 + k, "0123456789") + "~");
    }
    const std::string base = random_text(300, 6, all);
    for (std::size_t at = 1; at < 70; ++at) {
        for (const std::string& stop : {std::string("~"), std::string("\xFF"), std::string("  "),
                                        std::string("\x80\x80"), std::string(" ")}) {
            std::string text = base;
            text.replace(at, stop.size(), stop);
            texts.push_back(text + "~");
        }
    }
    return texts;
}

struct Layout {
    std::int32_t part_size;
    std::int32_t part_limit;
    std::int64_t header;
};

constexpr Layout kLayouts[] = {{12, 99, 10},  {100, 99, 48},     {30000, 99, 19},
                               {30000, 3, 9}, {5000000, 99, 20}, {500000000, 1, 9}};
constexpr std::size_t kPieces[] = {test::kWhole, 200000, 4099, 33, 1};

TEST(PartPaths, SqueezerCutsAndWritesTheSameParts) {
    for (const Layout& layout : kLayouts) {
        test::expect_paths_agree(texts(), kPieces,
                                 [&layout](const std::string& text, std::size_t piece) {
                                     return test::squeeze(text, layout.part_size, layout.part_limit,
                                                          layout.header, piece);
                                 });
    }
}

// Part bodies as the splitter writes them, then with line breaks, end marks and refused
// bytes put in at every place of a vector.
std::vector<std::string> bodies() {
    std::vector<std::string> bodies;
    for (const std::string& text : texts()) {
        const test::Squeezed squeezed = test::squeeze(text, 500000000, 1, 9);
        if (!squeezed.bad_pair) bodies.push_back(squeezed.parts[0]);
    }
    std::string broken = bodies.front();
    std::mt19937_64 random(7);
    for (std::size_t at = 0; at < broken.size(); at += 1 + random() % 90)
        broken.insert(at, random() % 2 == 0 ? "\r\n" : "\n");
    bodies.push_back(broken);
    bodies.push_back(random_text(300000, 8, "\r\n\xA1\xDF!/0}") + "~");
    // Every number of bytes short of a full buffer when a long plain stretch arrives: each
    // "a\r" in front puts one character and stops the vector scan once.
    for (std::size_t k = 0; k < 66; ++k) {
        std::string body;
        for (std::size_t i = 0; i < k; ++i) body += "a\r";
        bodies.push_back(body + random_text(201000, 200 + k, all_packed_characters()) + "~");
    }
    const std::string base = bodies.front().substr(0, 300);
    for (std::size_t at = 0; at < 70; ++at) {
        for (const char odd : {'~', ' ', '\t', '\x7F', '\xA0', '\xE0', '\r', '\xA1', '!'}) {
            std::string body = base;
            body[at] = odd;
            bodies.push_back(body + "~");
        }
    }
    return bodies;
}

TEST(PartPaths, ExpanderWritesTheSameTextAtTheSamePoints) {
    test::expect_paths_agree(bodies(), kPieces, [](const std::string& body, std::size_t piece) {
        return test::expand(body, piece);
    });
}

}  // namespace
}  // namespace textparts
