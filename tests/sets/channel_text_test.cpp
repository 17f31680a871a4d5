#include "sets/channel_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/code_path.hpp"
#include "sets/channel_part.hpp"
#include "tests/support/reencoded.hpp"

namespace textparts {
namespace {

using test::katakana_to_utf8;
using test::latin1_to_utf8;

// A part file in pieces of a chosen size, each a fresh copy (the reading turns it in place).
class PiecesOfFile {
  public:
    PiecesOfFile(std::string file, std::size_t piece) : file_(std::move(file)), piece_(piece) {}

    bool read_raw(std::span<std::uint8_t>& piece) {
        const std::size_t length = std::min(piece_, file_.size() - at_);
        buffer_.assign(file_.begin() + static_cast<std::ptrdiff_t>(at_),
                       file_.begin() + static_cast<std::ptrdiff_t>(at_ + length));
        at_ += length;
        piece = std::span<std::uint8_t>(buffer_.data(), length);
        return true;
    }
    bool rewind_raw() {
        at_ = 0;
        ++rewinds;
        return true;
    }
    int rewinds = 0;

  private:
    std::string file_;
    std::size_t piece_;
    std::size_t at_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// The same file as a source that can't be read again, standard input say.
class OnePassPieces {
  public:
    OnePassPieces(std::string file, std::size_t piece) : file_(std::move(file), piece) {}
    bool read_raw(std::span<std::uint8_t>& piece) { return file_.read_raw(piece); }
    int rewinds = 0;

  private:
    PiecesOfFile file_;
};
static_assert(OnePassPartReader<OnePassPieces> && !RawPartReader<OnePassPieces>);

// What a reading of `file` in pieces of `piece` bytes gave.
struct Read {
    std::string bytes;  // as the check sees them, line breaks left out
    std::size_t length = 0;
    ChannelRead end = ChannelRead::bytes;
    ChannelReading reading = ChannelReading::undecided;
    std::int64_t refused_offset = -1;
    int refused_byte = -1;
    int rewinds = 0;
    bool mixed = false;
};

template <typename Source = PiecesOfFile>
Read read_part(const std::string& file, std::size_t piece, bool with_header) {
    Source source(file, piece);
    ChannelPart channel;
    channel.begin(with_header);
    Read read;
    for (;;) {
        Bytes slice;
        read.end = channel.next(source, slice);
        if (read.end != ChannelRead::bytes) {
            read.refused_offset = channel.refused_offset();
            read.refused_byte = channel.refused_byte();
            read.mixed = channel.mixed();
            break;
        }
        if (slice.empty()) break;
        read.length += slice.size();
        for (const std::uint8_t b : slice) {
            if (b != '\r' && b != '\n') read.bytes.push_back(static_cast<char>(b));
        }
    }
    read.reading = channel.reading();
    read.rewinds = source.rewinds;
    return read;
}

// A header with the set code "0\xA1\xD8~" and a name, then a body of pair symbols high and
// low, plain characters and the end mark.
const std::string kHeader = std::string("ZQWK0\xA1\xD8~") + "(" + "data_bin";
const std::string kBody =
    "\xA1\xC3\xDF"
    "0n}!/\xC2\xB5\xD0\xA9~";
const std::string kPart = kHeader + kBody;
// A header of ASCII only, which leaves the reading to the body.
const std::string kPlainHeader = "ZQWK0000(data_bin";

struct Case {
    const char* what;
    std::string file;
    bool with_header;
    ChannelReading reading;
    std::string bytes;  // what the check must see; for a refusal, where it stops
    std::int64_t refused_offset = -1;
    int refused_byte = -1;
};

std::vector<Case> cases() {
    const std::string name_with_blanks = std::string("ZQWK0000") + "*" +
                                         "a\t\xA0"
                                         "b$c_d\xC3\xA9";
    return {
        {"a part as it stands", kPart, true, ChannelReading::as_is, kPart},
        {"re-encoded as UTF-8 from Latin-1", latin1_to_utf8(kPart), true, ChannelReading::utf8,
         kPart},
        {"re-encoded as UTF-8 from Shift JIS", katakana_to_utf8(kPart), true, ChannelReading::utf8,
         kPart},
        {"Latin-1 and katakana in one part", katakana_to_utf8(kHeader) + latin1_to_utf8(kBody),
         true, ChannelReading::utf8, kPart},
        {"spaces, tabs, NBSP and line breaks as they stand",
         "  ZQ WK\t0\xA1\xA0\xD8~(data_bin \r\n\t\xA1\xC3 \xDF\xA0"
         "0n}!/\xC2\xB5\xD0\xA9~  \t\xA0\r\n",
         true, ChannelReading::as_is, kPart},
        {"spaces, tabs and NBSP as UTF-8",
         latin1_to_utf8("  ZQWK\t0\xA1\xA0\xD8~(data_bin \r\n\t\xA1\xC3 \xDF\xA0"
                        "0n}!/"
                        "\xC2\xB5\xD0\xA9~  \t\xA0"),
         true, ChannelReading::utf8, kPart},
        {"an empty name: the length character is a space",
         std::string("ZQWK0000 ") + "  \xA1\xB2~ ", true, ChannelReading::as_is,
         std::string("ZQWK0000 ") + "\xA1\xB2~"},
        {"a name keeps its tab and NBSP; a space in it is skipped",
         name_with_blanks.substr(0, 12) + " " + name_with_blanks.substr(12) + "\xA1~", true,
         ChannelReading::as_is, name_with_blanks + "\xA1~"},
        {"a UTF-8 name as it stands, re-encoded", latin1_to_utf8(name_with_blanks + "\xC0~"), true,
         ChannelReading::utf8, name_with_blanks + "\xC0~"},
        {"valid both ways: the bytes as they stand win",
         kPlainHeader + "\xC2\xA1\xC2\xBF"
                        "ab\xC2\xB0~",
         true, ChannelReading::as_is,
         kPlainHeader + "\xC2\xA1\xC2\xBF"
                        "ab\xC2\xB0~"},
        {"both ways far into the part, then UTF-8",
         kPlainHeader + latin1_to_utf8(std::string(40, '\xA5') + "xy\xC1~"), true,
         ChannelReading::utf8, kPlainHeader + std::string(40, '\xA5') + "xy\xC1~"},
        {"both ways to the end mark: as it stands", kPlainHeader + "\xC2\xA1~\xC3\x81", true,
         ChannelReading::as_is, kPlainHeader + "\xC2\xA1~\xC3\x81"},
        {"neither: a byte no part holds, as it stands", kPlainHeader + "ab\x95\xC3\x81~", true,
         ChannelReading::neither, kPlainHeader + "ab\x95\xC3\x81~"},
        {"UTF-8, then a byte that is no UTF-8", kPlainHeader + "\xC3\x81 ab\xA5~", true,
         ChannelReading::utf8,
         kPlainHeader + "\xC1"
                        "ab",
         22, 0xA5},
        {"UTF-8, then a character no part byte stands for", kPlainHeader + "\xC3\x81\xC2\x80~",
         true, ChannelReading::utf8, kPlainHeader + "\xC1", 20, 0x80},
        {"UTF-8 that ends inside a character", kPlainHeader + "\xC3\x81\xC3", true,
         ChannelReading::utf8, kPlainHeader + "\xC1", 20, -1},
        // Behind the end mark characters are only counted; a cut one is none.
        {"UTF-8 that ends inside a character behind the end mark", kPlainHeader + "\xC3\x81~\xC3",
         true, ChannelReading::utf8, kPlainHeader + "\xC1~"},
        {"UTF-8 behind the end mark is counted as characters",
         kPlainHeader + "\xC3\x81~\xC3\x81\xE2\x82\xAC\x80", true, ChannelReading::utf8,
         kPlainHeader + "\xC1~\xC1\xAC\x80"},
        // A lead byte the bytes as they stand refuse is UTF-8's only with its character whole
        // and a part byte's; else neither reading takes it and the check names it.
        {"a set code byte no set code holds, a lead byte, then ASCII",
         "ZQWK0\xD9"
         "0~(data_bin\xA1~",
         true, ChannelReading::neither,
         "ZQWK0\xD9"
         "0~(data_bin\xA1~"},
        {"a set code byte that begins three, then ASCII",
         "ZQWK0\xE0"
         "0~(data_bin\xA1~",
         true, ChannelReading::neither,
         "ZQWK0\xE0"
         "0~(data_bin\xA1~"},
        {"a set code character cut short after its second byte",
         "ZQWK0\xEF\xBD"
         "0~(data_bin\xA1~",
         true, ChannelReading::neither,
         "ZQWK0\xEF\xBD"
         "0~(data_bin\xA1~"},
        {"a set code byte that begins a part byte's character",
         "ZQWK0\xC3\x81"
         "0~(data_bin\xC2\xA1~",
         true, ChannelReading::utf8,
         "ZQWK0\xC1"
         "0~(data_bin\xA1~"},
        {"a body byte no part holds, a lead byte, then ASCII",
         kPlainHeader + "ab\xE0"
                        "0~",
         true, ChannelReading::neither,
         kPlainHeader + "ab\xE0"
                        "0~"},
        {"a body byte that begins four, then a character no part byte stands for",
         kPlainHeader + "ab\xF0\x9F\x98\x80~", true, ChannelReading::neither,
         kPlainHeader + "ab\xF0\x9F\x98\x80~"},
        {"a body byte that begins three, then the part ends", kPlainHeader + "ab\xEF\xBD", true,
         ChannelReading::neither, kPlainHeader + "ab\xEF\xBD"},
        {"a body byte that begins a katakana's character", kPlainHeader + "ab\xEF\xBD\xA1~", true,
         ChannelReading::utf8, kPlainHeader + "ab\xA1~"},
        {"a later part is body from its first byte", latin1_to_utf8("ZQWK\xA1\xC1 ~"), false,
         ChannelReading::utf8, "ZQWK\xA1\xC1~"},
        {"a byte order mark before a part saved as UTF-8", "\xEF\xBB\xBF" + latin1_to_utf8(kPart),
         true, ChannelReading::utf8, kPart},
        {"a later part of ASCII only", " ab\tcd ", false, ChannelReading::undecided, "abcd"},
        {"an empty part", "", false, ChannelReading::undecided, ""},
    };
}

TEST(ChannelText, ReadsEachPartInPiecesOfEverySize) {
    for (const Case& c : cases()) {
        for (std::size_t piece = 1; piece <= c.file.size() + 1; ++piece) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const Read read = read_part(c.file, piece, c.with_header);
            EXPECT_EQ(read.reading, c.reading);
            EXPECT_EQ(read.bytes, c.bytes);
            if (c.refused_offset >= 0) {
                EXPECT_EQ(read.end, ChannelRead::refused);
                EXPECT_EQ(read.refused_offset, c.refused_offset);
                EXPECT_EQ(read.refused_byte, c.refused_byte);
            } else {
                EXPECT_EQ(read.end, ChannelRead::bytes);
                // Every byte stands where it stood in the file, so offsets are the file's.
                EXPECT_EQ(read.length, c.file.size());
            }
        }
    }
}

// Read in one pass, a part decided within the piece that holds what decides it reads as it
// does when it can be read again.
TEST(ChannelText, ReadsInOnePassWhatItsPieceDecides) {
    for (const Case& c : cases()) {
        for (const std::size_t piece : {c.file.size(), c.file.size() + 1}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const Read read = read_part<OnePassPieces>(c.file, piece, c.with_header);
            EXPECT_EQ(read.reading, c.reading);
            EXPECT_EQ(read.bytes, c.bytes);
            EXPECT_FALSE(read.mixed);
            if (c.refused_offset >= 0) {
                EXPECT_EQ(read.end, ChannelRead::refused);
                EXPECT_EQ(read.refused_offset, c.refused_offset);
                EXPECT_EQ(read.refused_byte, c.refused_byte);
            } else {
                EXPECT_EQ(read.end, ChannelRead::bytes);
                EXPECT_EQ(read.length, c.file.size());
            }
        }
    }
}

// Read in one pass, a part still undecided at the end of its piece is read as it stands; a
// later byte that only UTF-8 takes is refused as a mix of the two readings.
TEST(ChannelText, DecidesInOnePassOnThePieceItHolds) {
    struct OnePassCase {
        const char* what;
        std::string file;
        std::size_t piece;
        std::string bytes;  // what the check sees, up to a refusal
        std::int64_t mixed_at = -1;
        int mixed_byte = -1;
        ChannelReading reading = ChannelReading::as_is;
    };
    const std::string far_utf8 = kPlainHeader + latin1_to_utf8(std::string(40, '\xA5') + "xy\xC1~");
    const std::size_t far_at = kPlainHeader.size() + 80 + 3;  // the 0x81 of C3 81
    const std::vector<OnePassCase> one_pass = {
        {"both ways past the piece, then a character only UTF-8 takes", far_utf8, 8,
         far_utf8.substr(0, far_at), static_cast<std::int64_t>(far_at), 0x81},
        {"both ways past the piece, then a katakana whole in its piece",
         kPlainHeader + "\xC2\xA1\xEF\xBD\xA1~", kPlainHeader.size() + 2, kPlainHeader + "\xC2\xA1",
         static_cast<std::int64_t>(kPlainHeader.size() + 2), 0xEF},
        {"both ways to the end mark", kPlainHeader + "\xC2\xA1~\xC3\x81", 3,
         kPlainHeader + "\xC2\xA1~\xC3\x81"},
        {"both ways past the piece, then a byte neither takes: the check names it",
         kPlainHeader + "\xC2\xA1\xC2\xA1\x95~", 19, kPlainHeader + "\xC2\xA1\xC2\xA1\x95~"},
        {"both ways past the piece, then a character cut by its piece: the check names it",
         kPlainHeader + "\xC2\xA1\xEF\xBD\xA1~", kPlainHeader.size() + 3,
         kPlainHeader + "\xC2\xA1\xEF\xBD\xA1~", -1, -1, ChannelReading::neither},
        {"UTF-8 has refused before: every later byte goes to the check",
         kPlainHeader + "\xC2\xA1\xA1\xEF\xBD\xA1~", 19,
         kPlainHeader + "\xC2\xA1\xA1\xEF\xBD\xA1~"},
    };
    for (const OnePassCase& c : one_pass) {
        SCOPED_TRACE(c.what);
        const Read read = read_part<OnePassPieces>(c.file, c.piece, true);
        EXPECT_EQ(read.reading, c.reading);
        EXPECT_EQ(read.bytes, c.bytes);
        if (c.mixed_at >= 0) {
            EXPECT_EQ(read.end, ChannelRead::refused);
            EXPECT_TRUE(read.mixed);
            EXPECT_EQ(read.refused_offset, c.mixed_at);
            EXPECT_EQ(read.refused_byte, c.mixed_byte);
        } else {
            EXPECT_EQ(read.end, ChannelRead::bytes);
            EXPECT_EQ(read.length, c.file.size());
        }
    }
    // The same parts, read again where they can be, decide on all of their bytes.
    EXPECT_EQ(read_part(far_utf8, 8, true).reading, ChannelReading::utf8);
}

// The page's pasted text is bytes already: UTF-8 in it is what it says it is.
TEST(ChannelText, ReadsDecodedTextAsItStands) {
    const std::string text = kPlainHeader + " \xC3\x81\t\xA0\xE2\x82\xAC~";
    std::string turned = text;
    ChannelText channel;
    channel.begin_part(true, true);
    auto* data = reinterpret_cast<std::uint8_t*>(turned.data());
    EXPECT_EQ(channel.take(data, turned.size()).count, text.size());
    std::erase(turned, '\n');
    EXPECT_EQ(turned, kPlainHeader + "\xC3\x81\xE2\x82\xAC~");
    EXPECT_EQ(channel.reading(), ChannelReading::as_is);
}

TEST(ChannelText, ReadsAPartAgainOnlyWhenItsPieceCantDecide) {
    const std::string file = latin1_to_utf8(kPlainHeader + std::string(200, '\xA5') + "\xC1~");
    EXPECT_EQ(read_part(file, file.size(), true).rewinds, 0);
    // Decided in the second piece: read again up to where the first stopped.
    const Read twice = read_part(file, 300, true);
    EXPECT_EQ(twice.rewinds, 1);
    EXPECT_EQ(twice.bytes, kPlainHeader + std::string(200, '\xA5') + "\xC1~");
    EXPECT_EQ(read_part(kPart, 1, true).rewinds, 0);
}

// A part byte stands for itself at every place of the text: where there is nothing to
// skip or map, the pieces pass through unchanged.
TEST(ChannelText, LeavesCleanPartsUntouched) {
    std::string body;
    for (int i = 0; i < 5000; ++i) {
        const int b = 0x21 + (i * 37) % (0x7E - 0x21);
        body.push_back(static_cast<char>(i % 7 == 0 ? 0xA1 + (i % 63) : b));
    }
    const std::string part = kHeader + body + "~";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{15}, std::size_t{16},
                                    std::size_t{17}, std::size_t{4096}, part.size()}) {
        const Read read = read_part(part, piece, true);
        EXPECT_EQ(read.bytes, part) << piece;
        EXPECT_EQ(read.reading, ChannelReading::as_is) << piece;
    }
}

// Blanks and line breaks anywhere in a long part, on every code path's blank scan: at the
// start, in the middle and at the end of its blocks of 64.
TEST(ChannelText, SkipsBlanksAnywhereOnEveryPath) {
    std::string clean = kHeader;
    for (int i = 0; i < 3000; ++i) {
        const int b = 0x21 + (i * 37) % (0x7E - 0x21);
        clean.push_back(static_cast<char>(i % 5 == 0 ? 0xA1 + (i % 63) : b));
    }
    clean += "~";
    std::string sent;
    const char* const blanks[] = {" ", "\t", "\xA0", "\r\n", "  \t\xA0 "};
    for (std::size_t i = 0; i < clean.size(); ++i) {
        sent.push_back(clean[i]);
        if (i > kHeader.size() && (i * 7) % 61 < 3) sent += blanks[i % 5];
    }
    const CodePath was = active_code_path();
    for (const CodePath path :
         {CodePath::simple, CodePath::sse2, CodePath::avx2, CodePath::avx512}) {
        if (!code_path_supported(path)) continue;
        force_code_path(path);
        for (std::size_t piece = 1; piece <= sent.size(); piece += 1 + piece / 8) {
            const Read read = read_part(sent, piece, true);
            EXPECT_EQ(read.bytes, clean) << code_path_name(path) << ", pieces of " << piece;
            EXPECT_EQ(read.length, sent.size());
        }
    }
    force_code_path(was);
}

}  // namespace
}  // namespace textparts
