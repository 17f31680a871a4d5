// The split's threads against the cores driven on one thread: the same parts, the same count,
// and every way out (a failed write, a split given up) ends without a hang.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/threads/split_pipeline.hpp"
#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"

namespace textparts::cli {
namespace {

constexpr std::string_view kHeader = "ZQWK1234%sample";

Bytes bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps every part as a string; fails the write numbered `fail_at` (counted from 1), if set.
class RecordedParts : public PartSink {
  public:
    explicit RecordedParts(int fail_at = 0) : fail_at_(fail_at) { parts.emplace_back(); }
    bool write(Bytes bytes) override {
        if (++calls_ == fail_at_) return false;
        parts.back().append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    bool next_part() override {
        if (++calls_ == fail_at_) return false;
        parts.emplace_back();
        return true;
    }
    std::vector<std::string> parts;

  private:
    int fail_at_;
    int calls_ = 0;
};

// Feeds `input` in pieces of `piece` bytes: odd sizes are copied into the relay's slots, a
// piece read into space() goes over as it is.
template <typename Stream>
bool feed_all(Stream& stream, std::string_view input, std::size_t piece, bool into_space) {
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::string_view next = input.substr(at, piece);
        if (into_space) {
            Chunk* space = stream.space();
            if (space == nullptr) return false;
            std::copy(next.begin(), next.end(), space->begin());
            if (!stream.feed(Bytes(space->data(), next.size()))) return false;
        } else if (!stream.feed(bytes_of(next))) {
            return false;
        }
    }
    return true;
}

struct Input {
    const char* name;
    std::string bytes;
};

template <typename Fill>
std::string made(std::size_t size, Fill fill, std::uint64_t seed = 7) {
    std::string bytes;
    bytes.resize(size);
    fill(reinterpret_cast<std::uint8_t*>(bytes.data()), size, seed);
    return bytes;
}

std::vector<Input> inputs() {
    std::string zeros;
    zeros.resize(30'000'000);
    return {
        {"empty", ""},
        {"one_byte", "x"},
        {"random", made(3'000'000, testdata::fill_random)},
        {"prose", made(1'000'000, testdata::fill_prose)},
        {"flat_areas", made(2'000'000, testdata::fill_flat_areas)},
        // Runs whose records span many buffers of text.
        {"long_runs", made(4'000'000, testdata::fill_long_runs)},
        {"zeros", zeros},
    };
}

struct Cut {
    std::int32_t part_size;
    std::int32_t part_limit;
};

// On threads, read into the relay's slots or copied there; or all on the caller's thread.
struct Way {
    const char* name;
    bool one_thread;
    bool into_space;
};
constexpr Way kWays[] = {
    {"threads, read", false, true}, {"threads, copied", false, false}, {"one thread", true, true}};

SplitPipeline::Writing writing_for(const Way& way) {
    return way.one_thread ? SplitPipeline::Writing::all_on_callers_thread
                          : SplitPipeline::Writing::on_own_thread;
}

TEST(SplitPipeline, WritesWhatTheCoresWriteOnOneThread) {
    const Cut cuts[] = {{5'000'000, 100}, {30'000, 100}, {1'000, 3}};
    for (const Input& input : inputs()) {
        const std::string text = test::encode(input.bytes).bytes;
        for (const Cut cut : cuts) {
            for (const Way& way : kWays) {
                const bool into_space = way.into_space;
                SCOPED_TRACE(std::string(input.name) + " part size " +
                             std::to_string(cut.part_size) + ", " + way.name);
                test::Squeezed expected = test::squeeze(text, cut.part_size, cut.part_limit,
                                                        static_cast<std::int64_t>(kHeader.size()));
                expected.parts.front().insert(0, kHeader);
                RecordedParts parts;
                {
                    SplitPipeline split(cut.part_size, cut.part_limit, bytes_of(kHeader), parts,
                                        writing_for(way));
                    ASSERT_TRUE(
                        feed_all(split, input.bytes, into_space ? kChunkSize : 65'537, into_space));
                    ASSERT_EQ(split.finish(), SplitOutcome::ok);
                }
                EXPECT_EQ(parts.parts, expected.parts);
            }
        }
    }
}

TEST(SplitPipeline, AFailedWriteStopsTheSplit) {
    const std::string random = made(5'000'000, testdata::fill_random, 3);
    // The header, the first body write, a cut, and a write far into the text.
    for (const Way& way : kWays) {
        for (const int fail_at : {1, 2, 4, 40}) {
            SCOPED_TRACE("failing call " + std::to_string(fail_at) + ", " + way.name);
            RecordedParts parts(fail_at);
            SplitPipeline split(30'000, 100, bytes_of(kHeader), parts, writing_for(way));
            // Feeding may stop early once the failure is back; finish() says it all the same.
            (void)feed_all(split, random, kChunkSize, way.into_space);
            EXPECT_EQ(split.finish(), SplitOutcome::sink_failed);
        }
    }
}

TEST(SplitPipeline, ASplitGivenUpEndsItsThreads) {
    const std::string random = made(3'000'000, testdata::fill_random, 5);
    RecordedParts parts;
    {
        SplitPipeline split(5'000'000, 100, bytes_of(kHeader), parts,
                            SplitPipeline::Writing::on_own_thread);
        ASSERT_TRUE(feed_all(split, random, kChunkSize, true));
        // Destroyed without finish(), as after an interruption.
    }
    ASSERT_FALSE(parts.parts.empty());
    EXPECT_EQ(parts.parts.front().substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(parts.parts.back().find('~'), std::string::npos);
}

}  // namespace
}  // namespace textparts::cli
