#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/decoder_core.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

using Step = PackedDecoder::Step;
using test::from_hex;
using test::hex;

struct TextCase {
    std::string text;
    std::string bytes_hex;
    Step last;
};

// Texts that are damaged, cut short or hold characters packed text never uses: each has
// the one answer the decoder's arithmetic gives.
const TextCase kOddTexts[] = {
    {"", "", Step::need_input},
    {"~", "", Step::done},
    {"|31J", "5A 5A 5A", Step::done},
    {"|31J}35YK4SAF", "5A 5A 5A", Step::done},  // nothing behind a final run is read
    {"4SAF", "12 34 56", Step::need_input},
    {"4SA", "", Step::need_input},
    {"4", "", Step::need_input},
    {"}35Y", "", Step::need_input},
    {"}~", "", Step::need_input},  // '~' is the count character of 78
    {"|~", "", Step::need_input},
    {"0~", "", Step::damaged},
    {"4SAF0~", "", Step::damaged},  // the group's bytes were still held
    {"pppp~", "04 10 40", Step::done},
    {"////~", "FC F0 BF", Step::done},
    {"0p~", "04", Step::done},
    {"\x80\x80\x80\x80~", "35 D4 50", Step::done},
    {"\xFF\xFF\xFF\xFF~", "39 E4 8F", Step::done},
    {"/\x80~", "C4", Step::done},
    {"///~", "F0 BF", Step::done},
    {"}!5YK~", "5B", Step::done},  // a count below zero: only the carried byte
    {"|!1J~", "", Step::done},
};

TEST(Decoder, AnswersOddTextsByItsArithmetic) {
    for (const TextCase& c : kOddTexts) {
        for (const std::size_t piece : {test::kWhole, std::size_t{1}}) {
            const test::Decoded decoded = test::decode(c.text, piece);
            EXPECT_EQ(decoded.last, c.last) << hex(c.text);
            EXPECT_EQ(hex(decoded.output.bytes), c.bytes_hex) << hex(c.text);
        }
    }
}

// A damaged text is over, as an ended one is: more text neither revives it nor adds bytes.
TEST(Decoder, StaysDamagedWhateverFollows) {
    const auto decode_more = [](PackedDecoder& decoder, std::string_view text, OutBuffer& out) {
        const auto* next = reinterpret_cast<const std::uint8_t*>(text.data());
        return decoder.decode(next, next + text.size(), out);
    };
    for (const std::string_view damaged : {"0~", "4SAF0~", "}35YK1~"}) {
        PackedDecoder decoder;
        const auto out = std::make_unique<OutBuffer>();
        ASSERT_EQ(decode_more(decoder, damaged, *out), Step::damaged) << damaged;
        const std::int32_t held = out->held;
        for (const std::string_view more : {"", "4SAF~", "2~", "}35YK~", "|31J~"}) {
            EXPECT_EQ(decode_more(decoder, more, *out), Step::damaged) << damaged << more;
            EXPECT_EQ(out->held, held) << damaged << more;
        }
    }
}

TEST(Decoder, CountCharactersAreTakenUnsigned) {
    // 0xC0 counts 144: 144 zero bytes, then the carried zero byte.
    EXPECT_EQ(test::decode("}\xC0"
                           "000~")
                  .output.bytes,
              std::string(145, '\0'));
    // '}' characters after the mark add 77 each, whatever count character follows.
    EXPECT_EQ(test::decode("}}}~000~").output.bytes, std::string(2 * 77 + 78 + 1, '\0'));
}

// A run record of `length` bytes `run`, carrying `carried`.
std::string run_record(std::int64_t length, int run, int carried) {
    const int w = run * 256 + carried;
    std::string text(static_cast<std::size_t>(1 + length / 77), '}');
    text += static_cast<char>('0' + length % 77);
    text += {static_cast<char>('0' + (w >> 12)), static_cast<char>('0' + ((w >> 6) & 63)),
             static_cast<char>('0' + (w & 63))};
    return text;
}

std::string final_run(std::int64_t length, int byte) {
    std::string text = "|" + std::string(static_cast<std::size_t>(length / 77), '}');
    text += static_cast<char>('0' + length % 77);
    text += {static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + (byte & 63)), '~'};
    return text;
}

std::string groups(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "4SAF";  // 12 34 56
    return text;
}

std::string group_bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += from_hex("12 34 56");
    return bytes;
}

TEST(Decoder, RunsAroundTheBufferSizeComeOutExactly) {
    const std::pair<std::string, std::string> endings[] = {{"F2~", from_hex("5A")},
                                                           {"5YK~", from_hex("5A 5B")},
                                                           {"|31J~", from_hex("5A 5A 5A")},
                                                           {"~", ""}};
    for (const std::int64_t length :
         {199998, 199999, 200000, 200001, 399999, 400000, 599999, 600000}) {
        for (const auto& [ending, ending_bytes] : endings) {
            const std::string text = groups(1) + run_record(length, 0xAB, 0xCD) + ending;
            const std::string expected = group_bytes(1) +
                                         std::string(static_cast<std::size_t>(length), '\xAB') +
                                         '\xCD' + ending_bytes;
            for (const std::size_t piece : {test::kWhole, std::size_t{200000}, std::size_t{4099}}) {
                const test::Decoded decoded = test::decode(text, piece);
                ASSERT_EQ(decoded.last, Step::done);
                ASSERT_EQ(decoded.output.bytes, expected) << length << ending;
                for (const std::size_t write : decoded.output.writes) EXPECT_LE(write, 200000u);
            }
        }
    }
    for (const std::int64_t length : {200000, 200001, 400001}) {
        for (const int before : {0, 1}) {
            const test::Decoded decoded = test::decode(groups(before) + final_run(length, 0x7F));
            ASSERT_EQ(decoded.last, Step::done);
            EXPECT_EQ(decoded.output.bytes,
                      group_bytes(before) + std::string(static_cast<std::size_t>(length), '\x7F'));
        }
    }
}

// What a damaged text leaves in the output file depends on where the buffer was written
// before the damage: each record writes the buffer only when its own bytes would not fit.
TEST(Decoder, WritesTheBufferOnlyWhenTheNextRecordWouldNotFit) {
    struct Case {
        std::string text;
        std::vector<std::size_t> writes;
    };
    const Case cases[] = {
        {groups(66666) + "0~", {}},  // 199998 bytes held, then dropped
        {groups(66667) + "0~", {199998}},
        {groups(66666) + "5YK~", {200000}},  // 199998 + 2 fit; the end writes them
        {groups(66666) + "F2~", {199999}},
        {run_record(199998, 1, 2) + "5YK~", {199999, 2}},
        {run_record(199999, 1, 2) + "F2~", {200000, 1}},  // a full buffer, then the tail
        {groups(1) + run_record(199995, 1, 2) + "0~", {}},
        {groups(1) + run_record(199996, 1, 2) + "0~", {3}},
        {groups(1) + run_record(200000, 1, 2) + "0~", {3, 200000}},
        {groups(1) + run_record(400000, 1, 2) + "0~", {3, 200000, 200000}},
        {groups(1) + final_run(199997, 1), {200000}},
        {groups(1) + final_run(199998, 1), {3, 199998}},
        {groups(1) + final_run(200001, 1), {3, 200000, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::decode(c.text).output.writes, c.writes) << c.text.size();
    }
}

TEST(Decoder, RunLengthsBeyondThirtyTwoBits) {
    // Three gibibytes of one byte, counted by the writes alone.
    const std::int64_t length = std::int64_t{3} << 30;
    const test::Decoded decoded = test::decode(final_run(length, 0), test::kWhole, false);
    ASSERT_EQ(decoded.last, Step::done);
    std::int64_t total = 0;
    for (const std::size_t write : decoded.output.writes) total += static_cast<std::int64_t>(write);
    EXPECT_EQ(total, length);
}

}  // namespace
}  // namespace textparts
