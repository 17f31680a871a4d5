#pragma once

// The inputs that the tests and the benchmarks make up, one generator per kind. A seed gives
// the same bytes on every machine, and the checks on a bare emulated processor use them
// too, so they need nothing but freestanding headers: each fills a buffer of the caller's.

#include <cstddef>
#include <cstdint>

#include "testdata/split_mix.hpp"

namespace textparts::testdata {

// Incompressible: every byte value alike, runs only by chance.
inline void fill_random(std::uint8_t* at, std::size_t length, std::uint64_t seed) {
    SplitMix64 random(seed);
    for (std::size_t i = 0; i < length; ++i) at[i] = random.byte();
}

namespace detail {

// Common words first: the picker below favours the front of the list, as prose does.
inline constexpr const char* kWords[] = {
    "the",     "of",      "and",     "to",     "a",       "in",       "is",      "it",
    "that",    "was",     "for",     "on",     "are",     "with",     "as",      "he",
    "be",      "at",      "by",      "this",   "had",     "not",      "but",     "from",
    "or",      "have",    "an",      "they",   "which",   "one",      "you",     "were",
    "her",     "all",     "she",     "there",  "would",   "their",    "we",      "him",
    "been",    "has",     "when",    "who",    "will",    "more",     "no",      "if",
    "out",     "so",      "said",    "what",   "up",      "its",      "about",   "into",
    "than",    "them",    "can",     "only",   "other",   "new",      "some",    "could",
    "time",    "these",   "two",     "may",    "then",    "do",       "first",   "any",
    "my",      "now",     "such",    "like",   "our",     "over",     "man",     "me",
    "even",    "most",    "made",    "after",  "also",    "did",      "many",    "before",
    "through", "country", "between", "letter", "morning", "question", "several", "without",
};
inline constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
inline constexpr std::size_t kLineWidth = 72;

class ProseWriter {
  public:
    ProseWriter(std::uint8_t* at, std::size_t length) : at_(at), length_(length) {}

    [[nodiscard]] bool full() const { return put_ >= length_; }

    void sentence(SplitMix64& random) {
        const std::size_t words = 4 + random.below(14);
        for (std::size_t i = 0; i < words; ++i) {
            // The smaller of two draws: word k comes up about twice as often as word 2k.
            const std::size_t first = random.below(kWordCount);
            const std::size_t second = random.below(kWordCount);
            const char* word = kWords[first < second ? first : second];
            const bool last = i + 1 == words;
            const bool comma = !last && i > 1 && random.below(9) == 0;
            put_word(word, i == 0, last ? '.' : (comma ? ',' : '\0'));
        }
    }
    void paragraph_break() {
        line_end();
        line_end();
    }

  private:
    void put_word(const char* word, bool capital, char punctuation) {
        std::size_t size = 0;
        while (word[size] != '\0') ++size;
        const std::size_t length = size + (punctuation != '\0' ? 1 : 0);
        if (column_ > 0 && column_ + 1 + length > kLineWidth) line_end();
        if (column_ > 0) put(' ');
        for (std::size_t i = 0; i < size; ++i) {
            put(capital && i == 0 ? static_cast<char>(word[i] - 'a' + 'A') : word[i]);
        }
        if (punctuation != '\0') put(punctuation);
    }
    void line_end() {
        put('\r');
        put('\n');
        column_ = 0;
    }
    void put(char c) {
        if (full()) return;
        at_[put_++] = static_cast<std::uint8_t>(c);
        if (c != '\r' && c != '\n') ++column_;
    }

    std::uint8_t* at_;
    std::size_t length_;
    std::size_t put_ = 0;
    std::size_t column_ = 0;
};

}  // namespace detail

// English-like prose: sentences of common words in lines of at most 72 characters, CR LF
// line ends, and a blank line between paragraphs.
inline void fill_prose(std::uint8_t* at, std::size_t length, std::uint64_t seed) {
    SplitMix64 random(seed);
    detail::ProseWriter writer(at, length);
    while (!writer.full()) {
        const std::size_t sentences = 2 + random.below(6);
        for (std::size_t i = 0; i < sentences && !writer.full(); ++i) writer.sentence(random);
        writer.paragraph_break();
    }
}

// Like the rows of a picture with large flat areas: long runs, short runs and noise.
inline void fill_flat_areas(std::uint8_t* at, std::size_t length, std::uint64_t seed) {
    SplitMix64 random(seed);
    constexpr std::uint8_t kCommon[] = {0x00, 0xFF, 0x20, 0x80};
    std::size_t i = 0;
    while (i < length) {
        const std::size_t kind = random.below(10);
        const std::size_t left = length - i;
        if (kind < 8) {
            const std::size_t run = kind < 4 ? 100 + random.below(20000) : 3 + random.below(14);
            const std::uint8_t value =
                random.below(2) == 0 ? kCommon[random.below(sizeof kCommon)] : random.byte();
            for (std::size_t end = i + (run < left ? run : left); i < end; ++i) at[i] = value;
        } else {
            const std::size_t noise = 1 + random.below(40);
            for (std::size_t end = i + (noise < left ? noise : left); i < end; ++i) {
                at[i] = random.byte();
            }
        }
    }
}

// Short and long runs among random bytes, a few of them longer than a 200000-byte buffer.
inline void fill_long_runs(std::uint8_t* at, std::size_t length, std::uint64_t seed) {
    SplitMix64 random(seed);
    std::size_t i = 0;
    while (i < length) {
        const std::size_t roll = random.below(100);
        std::size_t run = roll < 60   ? 1
                          : roll < 90 ? 2 + random.below(200)
                          : roll < 99 ? 200 + random.below(5000)
                                      : 150000 + random.below(300000);
        const std::uint8_t byte = random.below(2) == 0 ? 0 : random.byte();
        for (; run > 0 && i < length; --run) at[i++] = byte;
    }
}

}  // namespace textparts::testdata
