#include "sets/set_count.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testdata/sample_bytes.hpp"
#include "testdata/split_mix.hpp"
#include "tests/support/code_paths.hpp"
#include "tests/support/cores.hpp"

namespace textparts {
namespace {

constexpr std::int64_t kHeaderLength = 17;

std::string made(std::size_t length, void (*fill)(std::uint8_t*, std::size_t, std::uint64_t),
                 std::uint64_t seed) {
    std::string bytes(length, '\0');
    fill(reinterpret_cast<std::uint8_t*>(bytes.data()), length, seed);
    return bytes;
}

std::string run_of(std::size_t length, char byte, std::string_view after = {}) {
    return std::string(length, byte) + std::string(after);
}

// Stretches of random bytes from a small alphabet and runs of random lengths, so that the
// packed text holds pairs, runs of equal characters of every length and run marks.
std::string mixed(std::size_t length, std::uint64_t seed) {
    testdata::SplitMix64 random(seed);
    std::string bytes;
    const char alphabet[] = {'\0', '\1', 'U', '\xff'};
    while (bytes.size() < length) {
        const std::size_t stretch =
            1u + random.byte() % 200u + (random.byte() % 16u == 0 ? 3000u : 0u);
        if (random.byte() % 2 == 0) {
            bytes.append(stretch, alphabet[random.byte() % 4u]);
        } else {
            for (std::size_t i = 0; i < stretch; ++i) bytes.push_back(alphabet[random.byte() % 4u]);
        }
    }
    bytes.resize(length);
    return bytes;
}

struct Input {
    std::string name;
    std::string bytes;
};

std::vector<Input> inputs() {
    std::vector<Input> all = {
        {"empty", ""},
        {"one byte", "Z"},
        {"two bytes", "ZZ"},
        {"a final run of 3", "ZZZ"},
        {"a run record and the end mark", "ZZZ["},
        {"zeros in groups", std::string("\0\0\1\0\0\1\0\0\1", 9)},
        {"76 zeros", run_of(76, '\0')},
        {"77 zeros", run_of(77, '\0')},
        {"154 zeros then a tail", run_of(154, '\0', "\1\1")},
        // Run marks: 12988 of them, then 12989, crossing blocks and a chunk's worth of text.
        {"a million bytes and one", run_of(1'000'000, 'U', "\1")},
        {"a million and 77 and one", run_of(1'000'077, 'U', "\1")},
        {"random", made(1'000'003, testdata::fill_random, 1)},
        {"prose", made(700'001, testdata::fill_prose, 2)},
        {"flat areas", made(900'002, testdata::fill_flat_areas, 3)},
        {"long runs", made(800'000, testdata::fill_long_runs, 4)},
    };
    // Around a chunk of input and a chunk of packed text (150000 bytes give 200000
    // characters).
    for (const std::size_t size : {149'999u, 150'000u, 150'001u, 199'999u, 200'000u, 200'001u}) {
        all.push_back(
            {"random of " + std::to_string(size), made(size, testdata::fill_random, size)});
        all.push_back({"mixed of " + std::to_string(size), mixed(size, size)});
    }
    return all;
}

std::int64_t counted(const std::string& bytes, std::size_t piece) {
    auto pass = std::make_unique<SetCountPass>(kHeaderLength);
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = at + bytes.size();
    while (at < end) {
        const std::uint8_t* next = end - at > static_cast<std::ptrdiff_t>(piece) ? at + piece : end;
        pass->take(at, next);
        at = next;
    }
    pass->finish();
    EXPECT_TRUE(pass->count().ended());
    return pass->count().counted();
}

std::size_t parts_of_split(const std::string& text, std::int64_t part_size) {
    return test::squeeze(text, static_cast<std::int32_t>(part_size), INT32_MAX, kHeaderLength)
        .parts.size();
}

// The count is exact when the real split at that size cuts once, the last part holding the
// closing characters alone, and one more character keeps it in one part.
void expect_count_of_split(const std::string& bytes, std::int64_t count) {
    const std::string text = test::encode(bytes).bytes;
    if (count > kHeaderLength) {
        EXPECT_EQ(parts_of_split(text, count), 2u);
    }
    EXPECT_EQ(parts_of_split(text, count + 1), 1u);
    for (const std::int64_t size : {std::int64_t{49}, std::int64_t{1000}, std::int64_t{30000}}) {
        EXPECT_EQ(static_cast<std::int64_t>(parts_of_split(text, size)), parts_for(count, size))
            << "part size " << size;
    }
}

TEST(SetCount, GivesWhatTheSplitCountsInPiecesOfAnySize) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        const std::int64_t whole = counted(input.bytes, input.bytes.size() + 1);
        expect_count_of_split(input.bytes, whole);
        for (const std::size_t piece : {1u, 7u, 64u, 65u, 200'000u}) {
            if (piece < 64 && input.bytes.size() > 300'000) continue;  // slow and adds nothing
            EXPECT_EQ(counted(input.bytes, piece), whole) << "pieces of " << piece;
        }
        // The bound that lets a split leave the count out holds for every input.
        EXPECT_LE(whole,
                  longest_count_for(kHeaderLength, static_cast<std::int64_t>(input.bytes.size())));
    }
}

TEST(SetCount, GivesWhatTheSplitCountsForRandomMixes) {
    testdata::SplitMix64 random(20);
    for (int round = 0; round < 60; ++round) {
        const std::size_t size = 1 + (random.byte() * 256u + random.byte()) * 4u;
        const std::string bytes = mixed(size, static_cast<std::uint64_t>(round));
        SCOPED_TRACE("mix " + std::to_string(round) + " of " + std::to_string(size));
        expect_count_of_split(bytes, counted(bytes, 1 + random.byte() * 97u));
    }
}

TEST(SetCount, CountsAlikeOnEveryCodePath) {
    std::vector<std::string> all;
    for (const Input& input : inputs()) all.push_back(input.bytes);
    const std::size_t pieces[] = {65, 200'000};
    test::expect_paths_agree(all, pieces, [](const std::string& bytes, std::size_t piece) {
        return counted(bytes, piece);
    });
}

// Packed text in pieces, as the page hands its encoder's writes over: pairs cross the pieces,
// and nothing after the end mark counts.
TEST(SetCount, CountsTextAcrossPiecesAndStopsAtTheEndMark) {
    struct Case {
        std::string text;
        std::int64_t body;  // what the squeezer puts, the closing characters left out
    };
    const Case cases[] = {
        {"~", 0},
        {"0~", 0},
        {"00~", 1},
        {"000~", 1},
        {"0000~", 2},
        {"01~", 1},
        {"0110~", 2},
        {"~0000", 0},
        {std::string(129, '}') + "~", 64},
        {std::string(128, '}') + "1~", 64},
        {"0" + std::string(128, '}') + "~", 65},
    };
    for (const Case& c : cases) {
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            SCOPED_TRACE(c.text + " in pieces of " + std::to_string(piece));
            SetCount count(kHeaderLength);
            const auto* at = reinterpret_cast<const std::uint8_t*>(c.text.data());
            for (std::size_t i = 0; i < c.text.size(); i += piece) {
                count.add(at + i, at + std::min(i + piece, c.text.size()));
            }
            EXPECT_TRUE(count.ended());
            EXPECT_EQ(count.counted(), kHeaderLength + c.body);
        }
    }
}

}  // namespace
}  // namespace textparts
