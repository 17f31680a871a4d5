// The set check: which file is which part by its hash, what is lost, and whether the lost
// parts can be rebuilt, over every loss pattern of five data parts and a table of files that
// are not what their names say.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

#include "recovery/set_check.hpp"
#include "recovery_sets.hpp"

namespace textparts::recovery::testing {
namespace {

RecoveryFileSeen seen_recovery(const std::string& text, int named) {
    const auto reader = std::make_unique<RecoveryPartReader>();
    reader->take(reinterpret_cast<const std::uint8_t*>(text.data()),
                 reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
    RecoveryFileSeen seen;
    seen.named = named;
    seen.fault = reader->finish();
    if (seen.fault == RecoveryPartReader::Fault::none) {
        seen.index = reader->index();
        seen.manifest.assign(reader->manifest_bytes().begin(), reader->manifest_bytes().end());
    }
    return seen;
}

// Data part `part` under the name of part `named`, as the face would have read it.
DataFileSeen seen_data(const MadeSet& set, int part, int named) {
    DataFileSeen seen;
    seen.named = named;
    seen.characters = set.parts[static_cast<std::size_t>(part)].size();
    seen.sha256 = set.manifest.part_sha256[static_cast<std::size_t>(part)];
    return seen;
}

struct Files {
    std::vector<DataFileSeen> data;
    std::vector<RecoveryFileSeen> recovery;
};

Files whole_set(const MadeSet& set, const std::vector<std::string>& texts) {
    Files files;
    for (int i = 0; i < set.layout.data_parts(); ++i) files.data.push_back(seen_data(set, i, i));
    for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
        files.recovery.push_back(seen_recovery(texts[static_cast<std::size_t>(r)], r));
    }
    return files;
}

std::string damaged_text(std::string text) {
    text[text.size() / 2] = text[text.size() / 2] == '5' ? '6' : '5';
    return text;
}

// Every pattern of lost data parts (missing or damaged) and lost recovery parts (missing or
// damaged): the lost parts are those the check finds, the guarantee is P minus the recovery
// parts lost, every pattern within it can be rebuilt, and whatever the check calls
// rebuildable rebuilds byte for byte; all recovery parts intact, one past it is refused.
class EveryLoss : public ::testing::TestWithParam<int> {};

TEST_P(EveryLoss, FindsWhatIsLostAndWhetherItCanBeRebuilt) {
    const int r = GetParam();
    const MadeSet set = make_set(5, r, 4000, 1234, 11);
    const std::vector<std::string> texts = encode(set, 700);
    const int p = set.layout.parity_streams();
    ASSERT_EQ(p, r == 2 ? 1 : 2);
    for (int mask = 0; mask < (1 << (5 + r)); ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        Files files;
        std::vector<int> lost;
        std::vector<bool> intact;
        int turn = 0;
        for (int i = 0; i < 5; ++i) {
            if ((mask & (1 << i)) == 0) {
                files.data.push_back(seen_data(set, i, i));
                continue;
            }
            lost.push_back(i);
            if (turn++ % 2 == 0) continue;  // missing
            DataFileSeen damaged = seen_data(set, i, i);
            damaged.sha256[0] ^= 1;
            files.data.push_back(damaged);
        }
        for (int j = 0; j < r; ++j) {
            const bool is_lost = (mask & (1 << (5 + j))) != 0;
            intact.push_back(!is_lost);
            if (!is_lost) {
                files.recovery.push_back(seen_recovery(texts[static_cast<std::size_t>(j)], j));
            } else if (turn++ % 2 == 1) {
                files.recovery.push_back(
                    seen_recovery(damaged_text(texts[static_cast<std::size_t>(j)]), j));
                EXPECT_NE(files.recovery.back().fault, RecoveryPartReader::Fault::none);
            }
        }
        const SetJudgement judged = judge_set(files.data, files.recovery);
        const int intact_count = static_cast<int>(std::count(intact.begin(), intact.end(), true));
        if (intact_count == 0) {
            EXPECT_FALSE(judged.usable());
            continue;
        }
        ASSERT_TRUE(judged.usable());
        EXPECT_EQ(judged.lost, lost);
        EXPECT_EQ(judged.recovery_intact(), intact);
        EXPECT_EQ(judged.intact_recovery, intact_count);
        EXPECT_EQ(judged.guarantee, std::max(0, p - (r - intact_count)));
        const int l = static_cast<int>(lost.size());
        if (l <= judged.guarantee) {
            EXPECT_TRUE(judged.can_rebuild);
        }
        if (intact_count == r && l > judged.guarantee) {
            EXPECT_FALSE(judged.can_rebuild);
            EXPECT_EQ(judged.shortfall.missing, l - p);
        }
        EXPECT_EQ(judged.all_well(), mask == 0);
        if (judged.can_rebuild && l > 0) {
            const Rebuilt rebuilt = rebuild(set, set.parts, texts, lost, intact, 500);
            ASSERT_TRUE(rebuilt.complete);
            for (std::size_t t = 0; t < lost.size(); ++t) {
                EXPECT_EQ(rebuilt.parts[t], set.parts[static_cast<std::size_t>(lost[t])]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SetCheck, EveryLoss, ::testing::Values(2, 3));

// A hundred data parts and ten recovery parts: random patterns of lost data parts and lost
// recovery parts, each up to one past the guarantee.
TEST(SetCheck, RandomLossesOfAHundredParts) {
    const MadeSet set = make_set(100, 10, 6000, 4321, 15);
    const std::vector<std::string> texts = encode(set, 5000);
    std::mt19937 random(16);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<bool> intact(10, true);
        const int lost_recovery = round % 4;
        for (int j = 0; j < lost_recovery; ++j) intact[random() % 10] = false;
        const int intact_count = static_cast<int>(std::count(intact.begin(), intact.end(), true));
        const int guarantee = set.layout.guarantee(intact_count);
        const int want = std::min(100, guarantee + (round % 3 == 0 ? 1 : 0));
        std::vector<int> order(100);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<int> lost(order.begin(), order.begin() + want);
        std::sort(lost.begin(), lost.end());
        Files files;
        for (int i = 0; i < 100; ++i) {
            if (!std::binary_search(lost.begin(), lost.end(), i)) {
                files.data.push_back(seen_data(set, i, i));
            }
        }
        for (int j = 0; j < 10; ++j) {
            if (intact[static_cast<std::size_t>(j)]) {
                files.recovery.push_back(seen_recovery(texts[static_cast<std::size_t>(j)], j));
            }
        }
        const SetJudgement judged = judge_set(files.data, files.recovery);
        ASSERT_TRUE(judged.usable());
        EXPECT_EQ(judged.lost, lost);
        EXPECT_EQ(judged.guarantee, guarantee);
        if (want <= guarantee) {
            EXPECT_TRUE(judged.can_rebuild);
        } else if (intact_count == 10) {
            EXPECT_FALSE(judged.can_rebuild);
        }
        if (judged.can_rebuild && !lost.empty()) {
            const Rebuilt rebuilt = rebuild(set, set.parts, texts, lost, intact, 4096);
            ASSERT_TRUE(rebuilt.complete);
            for (std::size_t t = 0; t < lost.size(); ++t) {
                EXPECT_EQ(rebuilt.parts[t], set.parts[static_cast<std::size_t>(lost[t])]);
            }
        }
    }
}

// ---- files that are not what their names say -----------------------------------------------

TEST(SetCheck, NamesSwappedDuplicatedDamagedCutShortAndForeignPartsByHash) {
    const MadeSet set = make_set(5, 3, 4000, 1234, 12);
    const std::vector<std::string> texts = encode(set, 4000);
    Files files = whole_set(set, texts);
    // 01 and 03 swapped; 04's file a copy of part 02; part 02's own file too.
    files.data[1] = seen_data(set, 3, 1);
    files.data[3] = seen_data(set, 1, 3);
    files.data[4] = seen_data(set, 2, 4);
    // A copy of part 02 under part 00's name comes second to part 02's own file.
    files.data[0] = seen_data(set, 2, 0);
    SetJudgement judged = judge_set(files.data, files.recovery);
    ASSERT_TRUE(judged.usable());
    EXPECT_EQ(judged.data[0].verdict, DataVerdict::duplicate);
    EXPECT_EQ(judged.data[0].part, 2);
    EXPECT_EQ(judged.data[1].verdict, DataVerdict::swapped);
    EXPECT_EQ(judged.data[1].part, 3);
    EXPECT_EQ(judged.data[2].verdict, DataVerdict::intact);
    EXPECT_EQ(judged.data[3].verdict, DataVerdict::swapped);
    EXPECT_EQ(judged.data[3].part, 1);
    EXPECT_EQ(judged.data[4].verdict, DataVerdict::duplicate);
    EXPECT_EQ(judged.holder, (std::vector<int>{-1, 3, 2, 1, -1}));
    EXPECT_EQ(judged.lost, (std::vector<int>{0, 4}));
    EXPECT_TRUE(judged.can_rebuild);
    EXPECT_FALSE(judged.all_well());

    files = whole_set(set, texts);
    files.data[1].sha256[5] ^= 0x40;  // damaged
    files.data[2].characters = 3999;  // cut short
    files.data[2].sha256[0] ^= 1;
    files.data[0].sha256[0] ^= 1;  // another set's first part
    files.data[0].header = true;
    files.data[0].set_code = SetCode("0000");
    files.data[0].set_name = FixedString<Manifest::kMaxSetName>("other_txt");
    judged = judge_set(files.data, files.recovery);
    EXPECT_EQ(judged.data[0].verdict, DataVerdict::foreign);
    EXPECT_EQ(judged.data[1].verdict, DataVerdict::damaged);
    EXPECT_EQ(judged.data[2].verdict, DataVerdict::truncated);
    EXPECT_EQ(judged.lost, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(judged.can_rebuild);
    EXPECT_EQ(judged.guarantee, 2);

    // A first part of this set whose body is damaged is damaged, not foreign.
    files.data[0].set_name = set.manifest.set_name;
    judged = judge_set(files.data, files.recovery);
    EXPECT_EQ(judged.data[0].verdict, DataVerdict::damaged);
}

TEST(SetCheck, JudgesTheRecoveryPartsThemselves) {
    const MadeSet set = make_set(5, 3, 4000, 1234, 13);
    const std::vector<std::string> texts = encode(set, 4000);
    // Recovery parts of another set with the same shape: their manifest differs.
    const MadeSet other = make_set(5, 3, 4000, 1234, 14);
    const std::vector<std::string> other_texts = encode(other, 4000);
    Files files = whole_set(set, texts);
    files.recovery[0] = seen_recovery(damaged_text(texts[0]), 0);
    files.recovery[1] = seen_recovery(other_texts[1], 1);
    files.recovery.push_back(seen_recovery(texts[2], 0));  // part 02 again, named 00
    SetJudgement judged = judge_set(files.data, files.recovery);
    ASSERT_TRUE(judged.usable());
    EXPECT_EQ(judged.manifest_from, 2);  // the data parts agree with it, not with 01
    EXPECT_EQ(judged.recovery[0].verdict, RecoveryVerdict::damaged);
    EXPECT_EQ(judged.recovery[1].verdict, RecoveryVerdict::disagrees);
    EXPECT_EQ(judged.recovery[2].verdict, RecoveryVerdict::intact);
    EXPECT_EQ(judged.recovery[3].verdict, RecoveryVerdict::duplicate);
    EXPECT_EQ(judged.recovery_intact(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(judged.guarantee, 0);
    EXPECT_TRUE(judged.can_rebuild);  // nothing lost
    EXPECT_FALSE(judged.all_well());

    // A recovery part under another's number is taken as the part it says it is.
    files = whole_set(set, texts);
    files.recovery[0] = seen_recovery(texts[1], 0);
    files.recovery[1] = seen_recovery(texts[0], 1);
    judged = judge_set(files.data, files.recovery);
    EXPECT_EQ(judged.recovery_holder, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(judged.intact_recovery, 3);

    // Recovery parts re-wrapped with CR LF and spaces read as they were.
    files = whole_set(set, texts);
    for (int r = 0; r < 3; ++r) {
        files.recovery[static_cast<std::size_t>(r)] =
            seen_recovery(rewrapped(texts[static_cast<std::size_t>(r)], 64), r);
    }
    judged = judge_set(files.data, files.recovery);
    EXPECT_TRUE(judged.all_well());

    // None read clean: nothing to judge by.
    for (auto& seen : files.recovery) seen = seen_recovery(damaged_text(texts[0]), seen.named);
    judged = judge_set(files.data, files.recovery);
    EXPECT_FALSE(judged.usable());
    EXPECT_EQ(judged.data.size(), 5u);
}

}  // namespace
}  // namespace textparts::recovery::testing
