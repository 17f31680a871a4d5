#include <gtest/gtest.h>

#include <algorithm>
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

namespace textparts {
namespace {

using Parts = std::vector<std::string>;

// The parts split writes for packed text `text`: the header, then the bodies.
Parts make_set_of_text(const std::string& text, std::int32_t part_size) {
    const NameText name("set_dat");
    const HeaderBytes header = make_header("0000", name);
    test::Squeezed squeezed =
        test::squeeze(text, part_size, 100, static_cast<std::int64_t>(header.length));
    squeezed.parts[0].insert(0, reinterpret_cast<const char*>(header.bytes.data()), header.length);
    return squeezed.parts;
}

// The parts split writes for `input`.
Parts make_set(const std::string& input, std::int32_t part_size) {
    return make_set_of_text(test::encode(input).bytes, part_size);
}

struct Checked {
    std::vector<SetFault> faults;
    std::string bytes;
    int last_part = -1;
};

using test::KeptBytes;

// Runs the parts through a check in pieces of `piece` bytes, as the front ends do: part
// after part up to the end mark's, then a stray part for every one beyond it.
Checked check_set(const Parts& parts, std::size_t piece) {
    Checked checked;
    KeptBytes kept{checked.bytes};
    const auto decoding = std::make_unique<CheckedDecoding<KeptBytes>>(kept);
    const auto check = std::make_unique<SetCheck>(*decoding);
    for (std::size_t number = 0; number < parts.size(); ++number) {
        if (number > 0) check->next_part();
        const auto* data = reinterpret_cast<const std::uint8_t*>(parts[number].data());
        PieceSource source(data, parts[number].size(), piece);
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
            checked.last_part = check->part();
            break;
        }
    }
    checked.faults = check->faults();
    return checked;
}

constexpr std::size_t kPieces[] = {1, 5, 4096, test::kWhole};

std::string sample(std::size_t length) {
    std::string input(length, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(input.data()), input.size(), 3);
    return input;
}

TEST(SetCheck, ASoundSetDecodesWhole) {
    const std::string input = sample(100000);
    Parts parts = make_set(input, 30000);
    ASSERT_EQ(parts.size(), 5U);
    parts[1].insert(100, "\r\n");  // line breaks a channel added don't matter
    parts[4] += "\r\n";
    for (const std::size_t piece : kPieces) {
        SCOPED_TRACE(piece);
        const Checked checked = check_set(parts, piece);
        EXPECT_TRUE(checked.faults.empty());
        EXPECT_EQ(checked.last_part, 4);
        EXPECT_TRUE(checked.bytes == input);
    }
}

// Each damage is found at the same place whatever pieces the parts come in, and named in the
// part and at the offset where it stands: header bytes are told apart by field, a changed
// character by the part whose packed text holds it.
TEST(SetCheck, FindsEachFaultWhereItStandsWhateverThePieces) {
    using Kind = SetFault::Kind;
    using Field = SetFault::HeaderField;
    struct Damage {
        const char* name;
        void (*apply)(Parts&);
        Kind kind;
        int part;
        Field header = Field::cut_short;
    };
    const Damage kDamages[] = {
        {"magic", [](Parts& p) { p[0][3] = 'X'; }, Kind::bad_header, 0, Field::magic},
        {"set code", [](Parts& p) { p[0][5] = ' '; }, Kind::bad_header, 0, Field::set_code},
        {"name length", [](Parts& p) { p[0].insert(8, "\r\n"), p[0][10] = 'H'; }, Kind::bad_header,
         0, Field::name_length},
        {"name character", [](Parts& p) { p[0][11] = '/'; }, Kind::bad_header, 0,
         Field::name_character},
        {"header cut short", [](Parts& p) { p.resize(1), p[0].resize(12); }, Kind::bad_header, 0},
        {"foreign byte", [](Parts& p) { p[2][777] = ' '; }, Kind::bad_byte, 2},
        {"changed character", [](Parts& p) { p[3][p[3].find_first_of("0123456789")] = 'p'; },
         Kind::not_encoder_text, 3},
        // Named as truncated before the text that no longer matches.
        {"truncated", [](Parts& p) { p[1].resize(p[1].size() - 3); }, Kind::truncated, 1},
        // Also where the text then breaks off inside a group.
        {"emptied", [](Parts& p) { p[2].clear(); }, Kind::truncated, 2},
        {"cut in half", [](Parts& p) { p[1].resize(p[1].size() / 2); }, Kind::truncated, 1},
        // One part grown is named, not every other part as short of it.
        {"grown", [](Parts& p) { p[1].insert(100, "0"); }, Kind::overlong, 1},
        {"behind the end mark", [](Parts& p) { p[4] += "\r\nmore"; }, Kind::behind_end, 4},
        {"stray", [](Parts& p) { p.push_back("ZZ"); }, Kind::stray, 5},
    };
    const Parts sound = make_set(sample(100000), 30000);
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        Parts parts = sound;
        d.apply(parts);
        const Checked whole = check_set(parts, test::kWhole);
        ASSERT_FALSE(whole.faults.empty());
        const SetFault& fault = whole.faults[0];
        EXPECT_EQ(fault.kind, d.kind);
        EXPECT_EQ(fault.part, d.part);
        EXPECT_EQ(fault.header, d.header);
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(check_set(parts, piece).faults, whole.faults);
        }
    }
}

TEST(SetCheck, SaysWhereTheBytesAndCharactersStand) {
    const Parts sound = make_set(sample(100000), 30000);
    Parts parts = sound;
    parts[2][777] = ' ';
    const SetFault foreign = check_set(parts, 1).faults.at(0);
    EXPECT_EQ(foreign.offset, 777);
    EXPECT_EQ(foreign.byte, ' ');

    parts = sound;
    parts[1].resize(parts[1].size() - 3);
    const SetFault cut = check_set(parts, 1).faults.at(0);
    EXPECT_EQ(cut.count, 29997);
    EXPECT_EQ(cut.full, 30000);

    parts = sound;
    parts[2].insert(5, "00");
    const std::vector<SetFault> grown = check_set(parts, 1).faults;
    EXPECT_EQ(grown.at(0).kind, SetFault::Kind::overlong);
    EXPECT_EQ(grown.at(0).part, 2);
    EXPECT_EQ(grown.at(0).count, 30002);
    EXPECT_EQ(grown.at(0).full, 30000);
    EXPECT_EQ(std::count_if(grown.begin(), grown.end(),
                            [](const SetFault& f) { return f.kind == SetFault::Kind::truncated; }),
              0);

    parts = sound;
    parts[4] += "\r\nmore";
    const SetFault behind = check_set(parts, 3).faults.at(0);
    EXPECT_EQ(behind.count, 4);
    EXPECT_EQ(behind.offset, static_cast<std::int64_t>(sound[4].size()) - 1);  // the end mark
    EXPECT_EQ(behind.first_behind, static_cast<std::int64_t>(sound[4].size()) + 2);

    // A character the decoder takes as 64 spills into the one before it, so the first
    // difference from the encoder's text may stand a character or two ahead of the change:
    // in the same part, in the middle of it.
    parts = sound;
    parts[3][parts[3].find_first_of("0123456789", 5000)] = 'p';
    const SetFault changed = check_set(parts, 1).faults.at(0);
    EXPECT_EQ(changed.kind, SetFault::Kind::not_encoder_text);
    EXPECT_EQ(changed.part, 3);
    EXPECT_GT(changed.offset, 5000);
    EXPECT_NE(changed.expected, changed.found);
}

// A part that took the next one in (cat 03 04 > 03) is named with the byte of its file where
// the extra begins, past any line breaks a channel put in; the damage that follows behind it
// is not blamed on the parts after it. A last part so grown is named as well, before the
// part left behind it as a stray.
TEST(SetCheck, NamesAGrownPartAndWhereItsExtraBegins) {
    const Parts sound = make_set(sample(150000), 30000);
    ASSERT_GE(sound.size(), 6u);
    for (const bool line_break : {false, true}) {
        SCOPED_TRACE(line_break);
        Parts parts = sound;
        if (line_break) parts[3].insert(1000, "\r\n");
        parts[3] += sound[4];
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE(piece);
            const std::vector<SetFault> faults = check_set(parts, piece).faults;
            ASSERT_EQ(faults.size(), 1u);
            EXPECT_EQ(faults[0].kind, SetFault::Kind::overlong);
            EXPECT_EQ(faults[0].part, 3);
            EXPECT_EQ(faults[0].offset, line_break ? 30002 : 30000);
        }
    }
    const Parts short_set = make_set(sample(100000), 30000);
    ASSERT_EQ(short_set.size(), 5u);
    Parts parts = short_set;
    parts[3] += short_set[4];
    const std::vector<SetFault> faults = check_set(parts, 1).faults;
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].kind, SetFault::Kind::overlong);
    EXPECT_EQ(faults[0].part, 3);
    EXPECT_EQ(faults[0].offset, 30000);
    EXPECT_EQ(faults[1].kind, SetFault::Kind::stray);
    EXPECT_EQ(faults[1].part, 4);
}

// A part's characters are its bytes less its line breaks, wherever they stand: one at every
// place within and across the blocks a fast path counts at once, many in one block, more
// than a byte-wide lane holds, and one every 76 characters. A part cut three characters
// short says so, one grown by two too.
TEST(SetCheck, CountsAPartsCharactersWhateverItsLineBreaks) {
    const Parts sound = make_set(sample(100000), 30000);
    ASSERT_EQ(sound.size(), 5u);
    const auto with_breaks = [](std::string part, const std::vector<std::size_t>& places,
                                const std::string& breaks) {
        for (auto at = places.rbegin(); at != places.rend(); ++at) part.insert(*at, breaks);
        return part;
    };
    std::vector<std::size_t> every_place;
    for (std::size_t at = 1000; at < 1200; ++at) every_place.push_back(at);
    std::vector<std::size_t> every_line;
    for (std::size_t at = 76; at < 29000; at += 76) every_line.push_back(at);
    const struct {
        const char* label;
        std::vector<std::size_t> places;
        std::string breaks;
    } kBreaks[] = {
        {"none", {}, ""},
        {"one_at_every_place", every_place, "\n"},
        {"crlf_at_every_place", every_place, "\r\n"},
        {"many_in_one_block", {5000}, std::string(40, '\r')},
        {"more_than_a_lane_holds", {7001}, std::string(9000, '\n')},
        {"every_76_characters", every_line, "\r\n"},
    };
    for (const auto& breaks : kBreaks) {
        SCOPED_TRACE(breaks.label);
        Parts cut = sound;
        cut[1] = with_breaks(sound[1].substr(0, sound[1].size() - 3), breaks.places, breaks.breaks);
        Parts grown = sound;
        grown[2] = with_breaks(sound[2], breaks.places, breaks.breaks);
        grown[2].insert(20000, "00");
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE(piece);
            const SetFault short_part = check_set(cut, piece).faults.at(0);
            EXPECT_EQ(short_part.part, 1);
            EXPECT_EQ(short_part.count, 29997);
            const SetFault long_part = check_set(grown, piece).faults.at(0);
            EXPECT_EQ(long_part.kind, SetFault::Kind::overlong);
            EXPECT_EQ(long_part.count, 30002);
        }
    }
}

// Text the encoder would never write is found however long it goes on before the encoder's
// text can be told: junk behind a final run (which the decoder stops at, and which could
// carry a hidden payload), and run records that carry their own run byte, so that the
// encoder's run goes on through all of them. Each past the megabyte the check keeps, and
// once well within it.
TEST(SetCheck, FindsTextTheEncoderNeverWritesOfAnyLength) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t position;
        int expected;
        int found;
        std::size_t decoded;
    };
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    // 100 bytes 00 as a final run, then what does not belong.
    const std::string final_run = "|}G00";
    // A run of 76 bytes 00 carrying another 00, again and again, then one carrying 01: the
    // encoder writes one run record, whose second character is a '}'.
    const auto own_byte = [&repeat](std::size_t records) {
        return repeat("}|000", records) + "}|001~";
    };
    const Case kCases[] = {
        {"junk behind a final run", final_run + repeat("ab", 500) + "~", 5, '~', 'a', 100},
        {"1,100,000 junk characters behind a final run", final_run + repeat("ab", 550000) + "~", 5,
         '~', 'a', 100},
        {"run records carrying their run byte", own_byte(1000), 1, '}', '|',
         std::size_t{77} * 1001},
        {"1,100,000 characters of run records carrying their run byte", own_byte(220000), 1, '}',
         '|', std::size_t{77} * 220001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Parts parts = make_set_of_text(c.text, 5000000);
        ASSERT_EQ(parts.size(), 1U);
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE(piece);
            const Checked checked = check_set(parts, piece);
            EXPECT_EQ(checked.faults.size(), 1U);
            if (checked.faults.empty()) continue;
            const SetFault& fault = checked.faults[0];
            EXPECT_EQ(fault.kind, SetFault::Kind::not_encoder_text);
            EXPECT_EQ(fault.position, c.position);
            EXPECT_EQ(fault.expected, c.expected);
            EXPECT_EQ(fault.found, c.found);
            EXPECT_EQ(checked.bytes.size(), c.decoded);
        }
    }
}

// A run record's count field is kept as a count, however long, and the text behind it waits
// in full for the run's last bytes. 62,000,000 bytes fill the decoder's buffer exactly, so
// that the text behind the run's 805,194 '}' waits longest: for 200,000 bytes of groups.
TEST(SetCheck, ChecksTheTextBehindARunOfAnyLength) {
    const std::size_t run = 62000000;
    const std::string input = std::string(run, '\0') + sample(400000);
    const auto run_record = static_cast<std::int64_t>(1 + run / 77 + 4);
    const Parts sound = make_set(input, 5000000);
    Parts changed = sound;
    changed[0][changed[0].find_first_of("0123456789", 900000)] = 'p';
    for (const std::size_t piece : kPieces) {
        SCOPED_TRACE(piece);
        const Checked checked = check_set(sound, piece);
        EXPECT_TRUE(checked.faults.empty());
        EXPECT_TRUE(checked.bytes == input);
        const std::vector<SetFault> faults = check_set(changed, piece).faults;
        EXPECT_EQ(faults.size(), 1U);
        if (faults.empty()) continue;
        EXPECT_EQ(faults[0].kind, SetFault::Kind::not_encoder_text);
        EXPECT_GT(faults[0].position, run_record);
    }
}

}  // namespace
}  // namespace textparts
