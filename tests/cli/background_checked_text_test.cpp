#include "cli/threads/background_checked_text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/checked_decoding.hpp"
#include "parts/header.hpp"
#include "parts/set_check.hpp"
#include "testdata/sample_bytes.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::cli {
namespace {

using Parts = std::vector<std::string>;

// The parts split writes for `input`: the header, then the bodies.
Parts make_set(const std::string& input, std::int32_t part_size) {
    const NameText name("set_dat");
    const HeaderBytes header = make_header("0000", name);
    const test::Written text = test::encode(input);
    test::Squeezed squeezed =
        test::squeeze(text.bytes, part_size, 100, static_cast<std::int64_t>(header.length));
    squeezed.parts[0].insert(0, reinterpret_cast<const char*>(header.bytes.data()), header.length);
    return squeezed.parts;
}

using test::KeptBytes;

struct Checked {
    std::vector<SetFault> faults;
    std::string bytes;
    bool damage_on_the_thread = false;
    int damaged_part = -1;
};

// The parts through a set check in pieces of 4096 bytes, its text decoded inline or, through
// BackgroundCheckedText, on a thread started before the first piece.
Checked check_set(const Parts& parts, bool on_a_thread) {
    Checked checked;
    KeptBytes kept{checked.bytes};
    const auto decoding = std::make_unique<CheckedDecoding<KeptBytes>>(kept);
    const auto background = std::make_unique<BackgroundCheckedText>(*decoding);
    CheckedTextSink& text = on_a_thread ? static_cast<CheckedTextSink&>(*background) : *decoding;
    if (on_a_thread) background->start();
    const auto check = std::make_unique<SetCheck>(text);
    for (std::size_t number = 0; number < parts.size(); ++number) {
        if (number > 0) check->next_part();
        background->set_part(static_cast<int>(number));
        const auto* data = reinterpret_cast<const std::uint8_t*>(parts[number].data());
        PieceSource source(data, parts[number].size(), 4096);
        SetCheck::Feed fed = SetCheck::Feed::more;
        while (source.next() && (fed == SetCheck::Feed::more || fed == SetCheck::Feed::ended)) {
            fed = check->feed(source.begin(), source.end());
        }
        if (fed == SetCheck::Feed::fault || !check->part_done()) break;
        if (check->ended()) {
            for (std::size_t later = number + 1; later < parts.size(); ++later) {
                check->stray(static_cast<int>(later));
            }
            EXPECT_TRUE(check->finish());
            break;
        }
    }
    background->stop();
    checked.faults = check->faults();
    checked.damage_on_the_thread = background->found_damage();
    checked.damaged_part = background->damaged_part();
    return checked;
}

std::string sample(std::size_t length) {
    std::string input(length, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), 8);
    return input;
}

// The same bytes and the same faults as the check that decodes inline.
TEST(BackgroundCheckedText, ChecksAsTheInlineDecodingDoes) {
    struct Case {
        const char* name;
        void (*apply)(Parts&);
    };
    const Case kCases[] = {
        {"sound", [](Parts&) {}},
        {"changed character", [](Parts& p) { p[3][p[3].find_first_of("0123456789", 500)] = 'p'; }},
        {"emptied", [](Parts& p) { p[2].clear(); }},
        {"behind the end mark", [](Parts& p) { p.back() += "more"; }},
        {"stray", [](Parts& p) { p.push_back(p[1]); }},
    };
    const std::string input = sample(1000000);
    const Parts sound = make_set(input, 30000);
    ASSERT_GT(sound.size(), 20U);  // more parts than the thread's slots hold text
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Parts parts = sound;
        c.apply(parts);
        const Checked inline_check = check_set(parts, false);
        const Checked threaded = check_set(parts, true);
        EXPECT_EQ(threaded.faults, inline_check.faults);
        EXPECT_TRUE(threaded.bytes == inline_check.bytes);
        EXPECT_FALSE(threaded.damage_on_the_thread);
    }
    EXPECT_TRUE(check_set(sound, true).bytes == input);
}

// Damage the decoding finds on the thread (an end mark inside a group, where a part lost
// some characters) is told with the part the inline check names; the part that came short
// is found all the same.
TEST(BackgroundCheckedText, TellsDamageWithThePartWhereTheInlineCheckStops) {
    // tparts' own set of these bytes damages so with part 02 emptied (tparts_join_safety_test).
    Parts parts = make_set(test::random_bytes(100000, 21), 30000);
    parts[2].clear();
    const Checked inline_check = check_set(parts, false);
    ASSERT_EQ(inline_check.faults.size(), 2U);
    EXPECT_EQ(inline_check.faults[0].kind, SetFault::Kind::truncated);
    EXPECT_EQ(inline_check.faults[0].part, 2);
    EXPECT_EQ(inline_check.faults[1].kind, SetFault::Kind::damaged_text);
    EXPECT_FALSE(inline_check.damage_on_the_thread);
    const Checked threaded = check_set(parts, true);
    EXPECT_TRUE(threaded.damage_on_the_thread);
    EXPECT_EQ(threaded.damaged_part, inline_check.faults[1].part);
    ASSERT_FALSE(threaded.faults.empty());
    EXPECT_EQ(threaded.faults[0], inline_check.faults[0]);
    EXPECT_TRUE(threaded.bytes == inline_check.bytes);
}

}  // namespace
}  // namespace textparts::cli
