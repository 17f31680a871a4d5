/*
 * Runs walk_set over sets held in memory and checks how the walk ends, which faults it reports,
 * which parts it opens and which bytes it decodes. split makes a sound set, a test damages its own
 * copy inside MemoryParts, and walk sends that through SetCheck and CheckedDecoding into a string.
 * MemoryParts hands out small slices and records each open, so a test can also tell that the walk
 * stopped without asking for more parts. A watcher can be passed along to stop the walk after the
 * header.
 */
#include "sets/set_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codec/checked_decoding.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "sets/core_streams.hpp"
#include "sets/size_levels.hpp"
#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/set_streams.hpp"

namespace textparts {
namespace {

using Parts = std::map<int, std::string>;

// The set a split writes for `input`, through the streams that chain the cores.
Parts split(const std::string& input, std::int32_t part_size) {
    // The position in the recorded list becomes the part number. A map lets a test take a part out
    // or add one far behind the end without renumbering the others.
    const std::vector<std::string> recorded = test::split_through_streams(input, part_size);
    Parts parts;
    for (std::size_t number = 0; number < recorded.size(); ++number) {
        parts[static_cast<int>(number)] = recorded[number];
    }
    return parts;
}

std::string sample(std::size_t length) {
    std::string input(length, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), 11);
    return input;
}

// A set in memory, handed out in slices of a few bytes, that tells which parts were opened.
class MemoryParts {
  public:
    // Takes its own copy of the set, so damage done for one case doesn't reach the next.
    explicit MemoryParts(Parts set) : parts(std::move(set)) {}

    Parts parts;
    std::set<int> closed;      // there, but can't be opened
    std::set<int> read_fails;  // opened, but a read after the first slice fails
    std::size_t slice = 7;
    // Holds each number asked for, in order, also when the part was missing or couldn't be opened.
    std::vector<int> opened;

    // A number in `closed` fails before the lookup, so it never counts as missing. `current_`
    // points into the map, so the part being read must not be erased; the offset goes back to 0
    // for each part opened.
    PartOpened open(int number) {
        opened.push_back(number);
        if (closed.contains(number)) return PartOpened::failed;
        const auto part = parts.find(number);
        if (part == parts.end()) return PartOpened::missing;
        current_ = &part->second;
        number_ = number;
        at_ = 0;
        return PartOpened::yes;
    }
    // Needs an open() that gave `yes` first, as `current_` is null until then. The end of a part
    // is an empty slice with true, while false means a failed read. Ten characters in slices of 7
    // come as 7, 3 and then 0.
    bool read(Bytes& next) {
        // The first slice still succeeds, so the failure comes in the middle of a part that was
        // opened and partly read.
        if (at_ > 0 && read_fails.contains(number_)) return false;
        const std::size_t length = std::min(slice, current_->size() - at_);
        next = Bytes(reinterpret_cast<const std::uint8_t*>(current_->data()) + at_, length);
        at_ += length;
        return true;
    }
    // Looks strictly behind `number`. With parts 0, 2 and 3, asking with 1 gives 2, and asking
    // with 3 gives -1.
    int next_present(int number) {
        const auto later = parts.upper_bound(number);
        return later == parts.end() ? -1 : later->first;
    }

  private:
    const std::string* current_ = nullptr;
    int number_ = -1;
    std::size_t at_ = 0;
};
// Reports a mismatch with what the walk needs from a source here, not inside walk_set's template.
static_assert(PartSource<MemoryParts>);

using test::KeptBytes;

struct Walked {
    WalkEnd end = WalkEnd::fault;
    std::vector<SetFault> faults;
    std::string bytes;
};

// `kept` refers to walked.bytes, so the decoded bytes gather in the result while the walk runs.
// The faults are copied out afterwards, before the check is destroyed.
Walked walk(MemoryParts& source, WalkWatcher* watcher = nullptr) {
    Walked walked;
    KeptBytes kept{walked.bytes};
    const auto decoding = std::make_unique<CheckedDecoding<KeptBytes>>(kept);
    const auto check = std::make_unique<SetCheck>(*decoding);
    walked.end = walk_set(source, *check, watcher);
    walked.faults = check->faults();
    return walked;
}

// Fields not named keep their defaults. The tests compare whole faults, so a case that expects a
// status has to set it itself.
SetFault fault(SetFault::Kind kind, int part, int other = -1) {
    return SetFault{.kind = kind, .part = part, .other = other};
}

// `change` damages a fresh source before the walk; the other fields are what the walk must then
// give.
struct WalkCase {
    const char* name;
    std::function<void(MemoryParts&)> change;
    WalkEnd end;
    std::vector<SetFault> faults;
    std::vector<int> opened;
};

TEST(SetWalk, WalksTheSetInPartOrderAndStopsWhereItMust) {
    using Kind = SetFault::Kind;
    // Three bytes become about four characters, so 3000 bytes make some 4000, or three parts of
    // 1200 and a shorter fourth. The cases below name parts 0 to 3, hence the assertion on the
    // size.
    const std::string input = sample(3000);
    const Parts sound = split(input, 1200);
    ASSERT_EQ(sound.size(), 4U);
    const std::vector<WalkCase> cases = {
        {"a sound set", [](MemoryParts&) {}, WalkEnd::ended, {}, {0, 1, 2, 3}},
        {"a missing part, the set going on",
         [](MemoryParts& s) { s.parts.erase(1); },
         WalkEnd::fault,
         {fault(Kind::missing, 1, 2)},
         {0, 1}},
        {"a missing first part",
         [](MemoryParts& s) { s.parts.erase(0); },
         WalkEnd::fault,
         {fault(Kind::missing, 0, 1)},
         {0}},
        {"the last part missing",
         [](MemoryParts& s) { s.parts.erase(3); },
         WalkEnd::fault,
         {fault(Kind::ends_early, 2, 3)},
         {0, 1, 2, 3}},
        {"stray parts behind the end",
         [](MemoryParts& s) {
             // Added as 7 and then 5, but expected as 5 and then 7, since the search for later
             // parts goes upwards. They are reported without being opened: `opened` still ends at
             // 3.
             s.parts[7] = s.parts[1];
             s.parts[5] = s.parts[2];
         },
         WalkEnd::ended,
         {fault(Kind::stray, 5, 3), fault(Kind::stray, 7, 3)},
         {0, 1, 2, 3}},
        {"a part that can't be opened",
         [](MemoryParts& s) { s.closed.insert(2); },
         WalkEnd::source_failed,
         {},
         {0, 1, 2}},
        {"a part whose read fails",
         [](MemoryParts& s) { s.read_fails.insert(1); },
         WalkEnd::source_failed,
         {},
         {0, 1}},
        {"a header cut short",
         [](MemoryParts& s) { s.parts[0].resize(6); },
         WalkEnd::fault,
         {[] {
             // Six characters hold the four of the magic and two of the four in the set code.
             SetFault cut = fault(Kind::bad_header, 0);
             cut.status = status::bad_settings;  // cut short in the set code
             return cut;
         }()},
         {0}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryParts source(sound);
        c.change(source);
        const Walked walked = walk(source);
        EXPECT_EQ(walked.end, c.end);
        EXPECT_EQ(walked.faults, c.faults);
        EXPECT_EQ(source.opened, c.opened);
        // A walk that stopped early may have decoded some bytes already, so they are compared only
        // when it reached the end.
        if (c.end == WalkEnd::ended) {
            EXPECT_EQ(walked.bytes, input);
        }
    }
}

// A set that uses every part number without an end mark: the walk ends at the part limit,
// not in a part numbered after it.
TEST(SetWalk, StopsAtThePartLimit) {
    // Tries one part size after another until the split gives exactly kMaxParts parts. Larger
    // sizes give fewer parts, and the assertion ends the search if no size below 1000 fits.
    const std::string input = sample(4000);
    Parts parts;
    for (auto size = static_cast<std::int32_t>(kSmallestPartSize);
         parts.size() != part_format::kMaxParts; ++size) {
        ASSERT_LT(size, 1000);
        parts = split(input, size);
    }
    // Half of the last part goes, and the end mark with it. Numbers start at 0, so the last is
    // kMaxParts - 1.
    std::string& last = parts[part_format::kMaxParts - 1];
    last.resize(last.size() / 2);
    MemoryParts source(parts);
    const Walked walked = walk(source);
    EXPECT_EQ(walked.end, WalkEnd::fault);
    EXPECT_EQ(walked.faults, std::vector<SetFault>{
                                 fault(SetFault::Kind::no_end_mark, part_format::kMaxParts - 1)});
    // As many opens as there are numbers, which shows that the walk didn't ask for part kMaxParts.
    // This also keeps back() below off an empty vector.
    ASSERT_EQ(source.opened.size(), static_cast<std::size_t>(part_format::kMaxParts));
    EXPECT_EQ(source.opened.back(), part_format::kMaxParts - 1);
}

// Counts the calls and gives a fixed answer; false asks the walk to stop.
struct HeaderWatch : WalkWatcher {
    bool answer = true;
    int told = 0;
    bool header_read() override {
        ++told;
        return answer;
    }
};

// Both answers must come after exactly one call. With true the walk goes through all four parts;
// with false it ends as output_failed with only part 0 opened, since the header is read there.
TEST(SetWalk, TellsTheHeaderOnceAndStopsWhenTheWatcherDoes) {
    const std::string input = sample(3000);
    const Parts sound = split(input, 1200);
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        MemoryParts source(sound);
        HeaderWatch watch;
        watch.answer = answer;
        const Walked walked = walk(source, &watch);
        EXPECT_EQ(watch.told, 1);
        EXPECT_EQ(walked.end, answer ? WalkEnd::ended : WalkEnd::output_failed);
        const std::vector<int> opened = answer ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0};
        EXPECT_EQ(source.opened, opened);
    }
}

}  // namespace
}  // namespace textparts
