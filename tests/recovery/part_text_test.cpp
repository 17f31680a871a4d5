/*
 * Tests the text of a recovery part by reading it back whole, in pieces, re-wrapped and damaged.
 * Behind the magic stands a packed payload of version, index, manifest, parity and CRC. read feeds
 * it to a RecoveryPartReader, which hands the parity to a Collect and gives its verdict at finish.
 * payload_of and text_of go the other way and build texts with one chosen fault, so that a check
 * deep in the payload is reached while the packing around it is in order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "codec/encoder_driver.hpp"
#include "recovery/checksum32.hpp"
#include "recovery/recovery_part_text.hpp"
#include "recovery_sets.hpp"
#include "tests/support/string_sink.hpp"

namespace textparts::recovery::testing {
namespace {

// Joins the parity in the order it arrives, in however many calls, so that results can be compared
// across piece sizes.
class Collect : public ParitySink {
  public:
    void parity(const std::uint8_t* bytes, std::size_t count) override {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }
    std::vector<std::uint8_t> bytes_;
};

// The CRC stands behind the parity in the payload, so the bytes in parity count only when fault is
// none.
struct Reading {
    RecoveryPartReader::Fault fault;
    ManifestFault manifest_fault;
    std::vector<std::uint8_t> parity;
};

// piece must be above 0, or the loop would not move on. An empty text skips the loop and goes
// straight to finish, which still has to name a fault.
Reading read(const std::string& text, std::size_t piece = 4096) {
    Collect collect;
    auto reader = std::make_unique<RecoveryPartReader>(&collect);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += piece) {
        // The last piece stops at the end of the text: 250 characters in pieces of 100 go in as
        // 100, 100 and 50.
        reader->take(bytes + at, bytes + std::min(text.size(), at + piece));
    }
    const auto fault = reader->finish();
    return {fault, reader->manifest_fault(), collect.bytes_};
}

using TextSink = test::StringSink;

// "ZQWR" and the packed text of any payload, for payloads no writer would make.
std::string text_of(const std::vector<std::uint8_t>& payload) {
    std::string text = "ZQWR";
    // The sink adds to a string that already holds the magic, so the magic stays in front and is
    // not packed itself.
    TextSink sink(text);
    auto out = std::make_unique<OutBuffer>();
    EncoderDriver<TextSink> driver(*out, sink);
    driver.take(payload.data(), payload.data() + payload.size());
    // The text is whole only after finish. An ASSERT could not stand here, as it returns without a
    // value and this function returns a string.
    EXPECT_TRUE(driver.finish());
    return text;
}

// Takes the manifest and the parity as given, so that a payload can be put together from pieces
// that don't match. The CRC covers whatever was put in and is right unless crc_change says
// otherwise.
std::vector<std::uint8_t> payload_of(std::uint8_t version, std::uint8_t index,
                                     const std::vector<std::uint8_t>& manifest,
                                     const std::vector<std::uint8_t>& parity, int crc_change = 0) {
    std::vector<std::uint8_t> payload;
    // Two bytes in front and four of CRC behind: the six bytes a layout sets aside besides the
    // manifest.
    payload.reserve(2 + manifest.size() + parity.size() + 4);
    payload.push_back(version);
    payload.push_back(index);
    payload.insert(payload.end(), manifest.begin(), manifest.end());
    payload.insert(payload.end(), parity.begin(), parity.end());
    const std::uint32_t crc =
        crc32_update(0, payload.data(), payload.size()) + static_cast<std::uint32_t>(crc_change);
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return payload;
}

class PartText : public ::testing::Test {
  protected:
    void SetUp() override {
        set_ = std::make_unique<MadeSet>(make_set(4, 3, 3000, 2500, 21));
        texts_ = encode(*set_, 4096);
        // parity_ belongs to recovery part 1, so a payload built from it reads clean only with
        // index 1.
        const Reading good = read(texts_[1]);
        // A fatal failure in SetUp keeps the test's body from running without a good parity_.
        ASSERT_EQ(good.fault, RecoveryPartReader::Fault::none);
        parity_ = good.parity;
    }
    std::unique_ptr<MadeSet> set_;
    std::vector<std::string> texts_;
    std::vector<std::uint8_t> parity_;
};

// Only ASCII packed-text characters: a channel that re-encodes text as UTF-8 leaves them be.
TEST_F(PartText, IsPackedTextBehindTheMagicAndFitsThePartSize) {
    for (const std::string& text : texts_) {
        EXPECT_EQ(text.substr(0, 4), "ZQWR");
        EXPECT_LE(text.size(), 3000U);
        EXPECT_EQ(text.back(), '~');
        // Starts behind the magic. The end mark '~' is 0x7E, the top of the range, and so passes
        // as well.
        for (std::size_t i = 4; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            ASSERT_TRUE(c >= 0x30 && c <= 0x7E) << i;
        }
    }
    EXPECT_EQ(parity_.size(), set_->layout.parity_length(1));
}

TEST_F(PartText, ReadsTheSameInAnyPiecesAndThroughLineBreaks) {
    // Pieces of 1 to 3 cut the four characters of the magic apart, 4 ends exactly with it, and 5
    // brings one character of packed text along.
    for (std::size_t piece : {1U, 2U, 3U, 4U, 5U, 97U}) {
        const Reading reading = read(texts_[1], piece);
        EXPECT_EQ(reading.fault, RecoveryPartReader::Fault::none) << piece;
        EXPECT_EQ(reading.parity, parity_) << piece;
    }
    // Spaces and line breaks also stand before the magic and after the end mark. There they are
    // skipped, while a "0" after the end mark is refused as trailing in the next test.
    const Reading wrapped = read(" \r\n" + rewrapped(texts_[1], 60) + "\r\n \n", 7);
    EXPECT_EQ(wrapped.fault, RecoveryPartReader::Fault::none);
    EXPECT_EQ(wrapped.parity, parity_);
}

TEST_F(PartText, DamageIsRefusedByItsKind) {
    using Fault = RecoveryPartReader::Fault;
    const std::string& good = texts_[1];
    const std::vector<std::uint8_t>& manifest = set_->manifest_bytes;
    std::vector<std::uint8_t> bad_manifest = manifest;
    bad_manifest[20] ^= 1;  // a set code byte: the manifest's CRC no longer matches
    std::string changed = good;
    // Picks a character that differs from the one in place; a fixed '5' might change nothing.
    changed[good.size() / 2] = changed[good.size() / 2] == '5' ? '6' : '5';
    std::string dropped = good;
    dropped.erase(good.size() / 2, 1);
    struct Case {
        const char* what;
        std::string text;
        Fault fault;
        ManifestFault manifest_fault;
    };
    // No text at all is truncated, but "ZQ" is a wrong magic although it begins the right one.
    // Indexes count from 0, so 3 is the first one past a set of three. In the rows below, only
    // Fault::manifest comes with a manifest fault; the others leave it at none.
    const std::vector<Case> table{
        {"empty", "", Fault::truncated, ManifestFault::none},
        {"only line breaks", "\r\n \r\n", Fault::truncated, ManifestFault::none},
        {"a data part", "ZQWK0000!a12~", Fault::magic, ManifestFault::none},
        {"magic cut", "ZQ", Fault::magic, ManifestFault::none},
        {"no end mark", good.substr(0, good.size() - 1), Fault::truncated, ManifestFault::none},
        {"cut in half", good.substr(0, good.size() / 2), Fault::truncated, ManifestFault::none},
        {"a character changed", changed, Fault::checksum, ManifestFault::none},
        {"a character dropped", dropped, Fault::truncated, ManifestFault::none},
        {"a character after the end", good + "0", Fault::trailing, ManifestFault::none},
        {"a second part after it", good + good, Fault::trailing, ManifestFault::none},
        {"damaged packed text", "ZQWR0~", Fault::text, ManifestFault::none},
        {"version 2", text_of(payload_of(2, 1, manifest, parity_)), Fault::version,
         ManifestFault::none},
        {"index 3 of 3", text_of(payload_of(1, 3, manifest, parity_)), Fault::index,
         ManifestFault::none},
        {"manifest damaged", text_of(payload_of(1, 1, bad_manifest, parity_)), Fault::manifest,
         ManifestFault::checksum},
        {"no manifest", text_of({1, 1, 'X', 'X', 'X', 'X', 1, 0, 1}), Fault::manifest,
         ManifestFault::magic},
        {"manifest too long", text_of({1, 1, 'T', 'P', 'R', 'M', 1, 0xFF, 0xFF}), Fault::manifest,
         ManifestFault::length},
        {"payload cut in the manifest", text_of({1, 1, 'T', 'P', 'R', 'M', 1, 200, 0, 3}),
         Fault::truncated, ManifestFault::none},
        {"a parity byte more",
         [&] {
             // The CRC is computed with the extra byte included and is therefore right; what is
             // wrong is the count, which the manifest's layout fixes for part 1.
             auto longer = parity_;
             longer.push_back(0);
             return text_of(payload_of(1, 1, manifest, longer));
         }(),
         Fault::length, ManifestFault::none},
        {"a byte after the CRC",
         [&] {
             // Here the byte is added after payload_of has put the CRC in, so the payload goes on
             // past its proper end.
             auto payload = payload_of(1, 1, manifest, parity_);
             payload.push_back(0);
             return text_of(payload);
         }(),
         Fault::length, ManifestFault::none},
        {"CRC wrong", text_of(payload_of(1, 1, manifest, parity_, 1)), Fault::checksum,
         ManifestFault::none},
    };
    for (const Case& c : table) {
        const Reading reading = read(c.text, 100);
        EXPECT_EQ(reading.fault, c.fault) << c.what;
        EXPECT_EQ(reading.manifest_fault, c.manifest_fault) << c.what;
    }
    // What the table's payloads are made from reads clean when nothing is changed.
    EXPECT_EQ(read(text_of(payload_of(1, 1, manifest, parity_))).fault, Fault::none);
}

}  // namespace
}  // namespace textparts::recovery::testing
