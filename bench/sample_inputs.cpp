#include "bench/sample_inputs.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "tests/support/split_mix.hpp"

namespace textparts::bench {

namespace {

Bytes random_bytes(std::size_t size) {
    test::SplitMix64 generator(0x7E57'0001);
    Bytes bytes(size);
    for (auto& b : bytes) b = generator.byte();
    return bytes;
}

// Common words first: the picker below favours the front of the list, as prose does.
constexpr std::array<std::string_view, 96> kWords = {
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

constexpr std::size_t kLineWidth = 72;

class ProseWriter {
  public:
    ProseWriter(Bytes& out, std::size_t size) : out_(out), size_(size) {}

    bool full() const { return out_.size() >= size_; }

    void sentence(test::SplitMix64& generator) {
        const std::size_t words = 4 + generator.below(14);
        for (std::size_t i = 0; i < words; ++i) {
            // The smaller of two draws: word k comes up about twice as often as word 2k.
            const std::size_t pick =
                std::min(generator.below(kWords.size()), generator.below(kWords.size()));
            std::string_view word = kWords[pick];
            const bool last = i + 1 == words;
            const bool comma = !last && i > 1 && generator.below(9) == 0;
            put_word(word, i == 0, last ? '.' : (comma ? ',' : '\0'));
        }
    }

    void paragraph_break() {
        line_end();
        line_end();
    }

  private:
    void put_word(std::string_view word, bool capital, char punctuation) {
        const std::size_t length = word.size() + (punctuation != '\0' ? 1 : 0);
        if (column_ > 0 && column_ + 1 + length > kLineWidth) line_end();
        if (column_ > 0) put(' ');
        for (std::size_t i = 0; i < word.size(); ++i) {
            const auto c = static_cast<unsigned char>(word[i]);
            put(static_cast<char>(capital && i == 0 ? std::toupper(c) : c));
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
        out_.push_back(static_cast<std::uint8_t>(c));
        if (c != '\r' && c != '\n') ++column_;
    }

    Bytes& out_;
    std::size_t size_;
    std::size_t column_ = 0;
};

Bytes prose(std::size_t size) {
    test::SplitMix64 generator(0x7E57'0002);
    Bytes bytes;
    bytes.reserve(size);
    ProseWriter writer(bytes, size);
    while (!writer.full()) {
        const std::size_t sentences = 2 + generator.below(6);
        for (std::size_t i = 0; i < sentences && !writer.full(); ++i) writer.sentence(generator);
        writer.paragraph_break();
    }
    return bytes;
}

// Like the rows of a picture with large flat areas: long runs, short runs and noise.
Bytes run_heavy(std::size_t size) {
    test::SplitMix64 generator(0x7E57'0003);
    constexpr std::array<std::uint8_t, 4> kCommon = {0x00, 0xFF, 0x20, 0x80};
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::size_t kind = generator.below(10);
        const std::size_t left = size - bytes.size();
        if (kind < 8) {
            const std::size_t length =
                kind < 4 ? 100 + generator.below(20000) : 3 + generator.below(14);
            const std::uint8_t value = generator.below(2) == 0
                                           ? kCommon[generator.below(kCommon.size())]
                                           : generator.byte();
            bytes.insert(bytes.end(), std::min(length, left), value);
        } else {
            const std::size_t length = std::min<std::size_t>(1 + generator.below(40), left);
            for (std::size_t i = 0; i < length; ++i) bytes.push_back(generator.byte());
        }
    }
    return bytes;
}

}  // namespace

std::string_view name_of(InputKind kind) {
    switch (kind) {
        case InputKind::random:
            return "random";
        case InputKind::text:
            return "text";
        case InputKind::runs:
            return "runs";
    }
    return "?";
}

Bytes make_input(InputKind kind, std::size_t size) {
    switch (kind) {
        case InputKind::random:
            return random_bytes(size);
        case InputKind::text:
            return prose(size);
        case InputKind::runs:
            return run_heavy(size);
    }
    return {};
}

}  // namespace textparts::bench
