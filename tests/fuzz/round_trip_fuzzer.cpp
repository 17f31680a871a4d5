// Any bytes through every core and back: encode, squeeze into parts, add line breaks,
// expand, decode. Part sizes far below the real ones make cuts frequent.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/fuzz/reference_parts.hpp"
#include "tests/fuzz/require.hpp"
#include "tests/support/cores.hpp"

namespace textparts::fuzz {

using test::decode;
using test::Decoded;
using test::encode;
using test::kWhole;
using test::squeeze;
using test::Squeezed;
using test::Written;

namespace {

constexpr std::string_view kSetCode = "k\xD8!~";
// Set names are cut from this one; it has spaces, which the header carries as '$'.
constexpr std::string_view kLongestName = "annual report 2024.final_version_of_its";
static_assert(kLongestName.size() == NameText::max_length);
constexpr std::string_view kLineBreaks[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n"};

// One output buffer for every core and every input.
OutBuffer& output_buffer() {
    static const auto buffer = std::make_unique<OutBuffer>();
    return *buffer;
}

struct Parameters {
    std::string bytes;  // what goes round
    std::int32_t part_size = 0;
    std::int32_t part_limit = 0;
    NameText name;
    std::size_t encode_piece = kWhole;
    std::size_t squeeze_piece = kWhole;
    std::size_t expand_piece = kWhole;
    std::size_t decode_piece = kWhole;
    std::size_t break_stride = 0;  // a line break every this many bytes; 0 for none
    std::string_view line_break;
    bool breaks_at_ends = false;  // also before and behind every part
};

// Input lengths that fill every buffer of 200000 once and a bit: the payload repeated.
// They are slow to fuzz, so they take one code of 256.
constexpr std::uint8_t kLongInputCode = 0xFF;
constexpr std::size_t kLongInputLength = 0x32000;

// Short inputs go in pieces of up to 255 bytes; long ones in pieces of up to about 250000.
std::size_t piece_size(std::uint8_t code, bool long_input) {
    if (code == 0) return kWhole;
    return long_input ? std::size_t{code} * 997 : code;
}

std::string bytes_to_carry(std::string_view payload, bool long_input) {
    if (!long_input || payload.empty()) return std::string(payload);
    std::string bytes;
    bytes.reserve(kLongInputLength + payload.size());
    while (bytes.size() < kLongInputLength) bytes += payload;
    bytes.resize(kLongInputLength);
    return bytes;
}

// Part sizes just above the header, of up to 16 KiB, or around the buffer size.
std::int32_t part_size_of(std::uint16_t code, std::int32_t above_header) {
    switch (code >> 14) {
        case 2:
            return above_header + (code & 0x3FFF);
        case 3:
            return 185000 + (code & 0x3FFF);
        default:
            return above_header + code % 300;
    }
}

Parameters parameters_of(const RoundTripInput& input) {
    Parameters p;
    const bool long_input = input.repeat_code == kLongInputCode;
    p.bytes = bytes_to_carry(input.payload, long_input);
    p.name = NameText(kLongestName.substr(0, input.name_length_code % 40));
    // The part size always exceeds the header.
    p.part_size = part_size_of(input.part_size_code, static_cast<std::int32_t>(p.name.size()) + 10);
    p.part_limit = static_cast<std::int16_t>(input.part_limit_code);
    p.encode_piece = piece_size(input.encode_piece_code, long_input);
    p.squeeze_piece = piece_size(input.squeeze_piece_code, long_input);
    p.expand_piece = piece_size(input.expand_piece_code, long_input);
    p.decode_piece = piece_size(input.decode_piece_code, long_input);
    p.break_stride = input.break_stride;
    p.line_break = kLineBreaks[(input.break_kind & 0x7F) % std::size(kLineBreaks)];
    p.breaks_at_ends = (input.break_kind & 0x80) != 0;
    return p;
}

bool is_packed_text(std::string_view text) {
    return !text.empty() && text.find('~') == text.size() - 1 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x30 && c <= 0x7E; });
}

bool is_body_byte(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

bool writes_fit(const std::vector<std::size_t>& writes) {
    return std::all_of(writes.begin(), writes.end(), [](std::size_t w) { return w <= 200000; });
}

std::string encode_checked(const Parameters& p) {
    const Written whole = encode(p.bytes, kWhole, output_buffer());
    const Written pieces = encode(p.bytes, p.encode_piece, output_buffer());
    TEXTPARTS_REQUIRE(pieces.bytes == whole.bytes, "encoding in pieces changes the text");
    TEXTPARTS_REQUIRE(pieces.writes == whole.writes, "encoding in pieces moves the writes");
    TEXTPARTS_REQUIRE(writes_fit(whole.writes), "an encoder write beyond the buffer");
    TEXTPARTS_REQUIRE(is_packed_text(whole.bytes),
                      "packed text outside 0x30-0x7E or without exactly one end mark at its end");
    return whole.bytes;
}

// What closes the set: the end mark, and a last pending character, which is always plain.
std::size_t closing_length(std::string_view body) {
    const bool pending_at_end =
        body.size() >= 2 && body[body.size() - 2] >= 0x30 && body[body.size() - 2] <= 0x7D;
    return pending_at_end ? 2 : 1;
}

// Every part but the last holds the part size, the first one header included; the part
// limit caps their number.
void check_part_sizes(const std::vector<std::string>& parts, std::string_view body,
                      const Parameters& p) {
    // The cut rule counts every body byte but those that close the set.
    const auto counted = static_cast<std::int64_t>(body.size() - closing_length(body));
    const auto header_length = static_cast<std::int64_t>(p.name.size() + 9);
    const std::int64_t parts_due = (header_length + counted) / p.part_size + 1;
    const std::int64_t parts_allowed = std::max<std::int64_t>(p.part_limit, 1);
    TEXTPARTS_REQUIRE(static_cast<std::int64_t>(parts.size()) == std::min(parts_due, parts_allowed),
                      "the number of parts differs from the cut rule's");
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::int64_t capacity = p.part_size - (i == 0 ? header_length : 0);
        TEXTPARTS_REQUIRE(static_cast<std::int64_t>(parts[i].size()) == capacity,
                          "a part before the last does not hold the part size");
    }
}

struct SetOfParts {
    std::vector<std::string> parts;  // the first one without its header
    std::string body;                // all of them in a row
};

// A part's buffer is written when full, and at the cut or the end with what it holds; the
// characters that close the set go behind it.
void check_squeezer_writes(const std::vector<std::string>& parts,
                           const std::vector<std::size_t>& writes, std::string_view body) {
    constexpr std::size_t kBufferSize = 200000;
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t buffered = parts[i].size() - (i + 1 == parts.size() ? closing_length(body) : 0);
        for (; buffered >= kBufferSize; buffered -= kBufferSize) expected.push_back(kBufferSize);
        if (buffered > 0) expected.push_back(buffered);
    }
    TEXTPARTS_REQUIRE(writes == expected, "the squeezer's writes differ from the reference's");
}

SetOfParts squeeze_checked(std::string_view packed, const Parameters& p) {
    Squeezed squeezed =
        squeeze(packed, p.part_size, p.part_limit, static_cast<std::int64_t>(p.name.size() + 9),
                p.squeeze_piece, output_buffer());
    TEXTPARTS_REQUIRE(!squeezed.bad_pair, "packed text from the encoder holds a bad pair");
    const std::string body =
        std::accumulate(squeezed.parts.begin(), squeezed.parts.end(), std::string());
    TEXTPARTS_REQUIRE(std::all_of(body.begin(), body.end(), is_body_byte),
                      "a part byte outside 0x21-0x7E and 0xA1-0xDF");
    TEXTPARTS_REQUIRE(body == squeeze_reference(packed), "the bodies are not the squeezed text");
    check_part_sizes(squeezed.parts, body, p);
    check_squeezer_writes(squeezed.parts, squeezed.writes, body);
    return {std::move(squeezed.parts), body};
}

std::string with_line_breaks(std::string_view part, const Parameters& p) {
    std::string file;
    if (p.breaks_at_ends) file += p.line_break;
    for (std::size_t at = 0; at < part.size(); at += p.break_stride) {
        if (p.break_stride == 0) {
            file += part;
            break;
        }
        if (at > 0) file += p.line_break;
        file += part.substr(at, p.break_stride);
    }
    if (p.breaks_at_ends) file += p.line_break;
    return file;
}

struct Joined {
    std::string text;
    std::vector<std::size_t> writes;  // the size of each write
};

// Keeps every write of the expander, and that none goes beyond the buffer.
struct JoinedSink {
    Joined& joined;

    bool write(OutBuffer& out) {
        TEXTPARTS_REQUIRE(out.held <= kChunkSize, "an expander write beyond the buffer");
        joined.text.append(reinterpret_cast<const char*>(out.data.data()),
                           static_cast<std::size_t>(out.held));
        joined.writes.push_back(static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
};

// The part files as the joiner stage reads them: the header first, then every body up to
// the end mark, each file in pieces.
Joined join_checked(const std::vector<std::string>& files, const Parameters& p) {
    OutBuffer* const out = &output_buffer();
    out->held = 0;
    Joined joined;
    HeaderReader header;
    bool header_complete = false;
    JoinedSink sink{joined};
    ExpanderDriver expander(*out, sink);
    bool ended = false;
    for (const std::string& file : files) {
        TEXTPARTS_REQUIRE(!ended, "the end mark stands before the last part");
        const auto* next = reinterpret_cast<const std::uint8_t*>(file.data());
        const auto* const end = next + file.size();
        while (next < end && !ended) {
            const std::uint8_t* piece_end =
                next + std::min(p.expand_piece, static_cast<std::size_t>(end - next));
            if (!header_complete) {
                const HeaderReader::Step step = header.read(next, piece_end);
                TEXTPARTS_REQUIRE(step != HeaderReader::Step::failed, "the header is refused");
                header_complete = step == HeaderReader::Step::complete;
                if (!header_complete) continue;
            }
            next = expander.take(next, piece_end);
            TEXTPARTS_REQUIRE(expander.end() != ExpanderDriver<JoinedSink>::End::bad_byte,
                              "a part holds a byte a part may not hold");
            ended = expander.end() == ExpanderDriver<JoinedSink>::End::done;
        }
        TEXTPARTS_REQUIRE(header_complete, "the first part ends inside its header");
    }
    TEXTPARTS_REQUIRE(ended, "the parts hold no end mark");
    TEXTPARTS_REQUIRE(header.name() == p.name.view(), "the set name does not come back");
    return joined;
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    ByteReader reader(data, size);
    const Parameters p = parameters_of(read_round_trip_input(reader));

    const std::string packed = encode_checked(p);
    const SetOfParts squeezed = squeeze_checked(packed, p);
    const std::vector<std::string>& parts = squeezed.parts;

    std::vector<std::string> files;
    const HeaderBytes header = make_header(kSetCode, p.name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view header_bytes(reinterpret_cast<const char*>(header.bytes.data()),
                                            i == 0 ? header.length : 0);
        files.push_back(with_line_breaks(std::string(header_bytes) + parts[i], p));
    }
    const Joined joined = join_checked(files, p);
    TEXTPARTS_REQUIRE(joined.text == packed, "the parts do not give the text back");
    TEXTPARTS_REQUIRE(joined.writes == joiner_writes_reference(squeezed.body),
                      "the joiner's writes differ from the reference's");

    const Decoded decoded = decode(joined.text, p.decode_piece, output_buffer());
    TEXTPARTS_REQUIRE(decoded.last == PackedDecoder::Step::done, "the text does not end");
    TEXTPARTS_REQUIRE(decoded.output.bytes == p.bytes, "the bytes do not come back");
    TEXTPARTS_REQUIRE(writes_fit(decoded.output.writes), "a decoder write beyond the buffer");
    return 0;
}
