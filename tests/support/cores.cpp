#include "tests/support/cores.hpp"

#include <memory>

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/core_driving.hpp"
#include "parts/expander_driver.hpp"
#include "parts/squeezer_driver.hpp"

namespace textparts::test {

namespace {

// Keeps every write of the buffer: its bytes, unless only the sizes are wanted, and its size.
struct RecordingSink {
    Written& written;
    bool keep_bytes = true;

    bool write(OutBuffer& out) {
        if (out.held == 0) return true;
        if (keep_bytes)
            written.bytes.append(reinterpret_cast<const char*>(out.data.data()),
                                 static_cast<std::size_t>(out.held));
        written.writes.push_back(static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
};

// The same for a part set: one string per part.
struct PartRecordingSink {
    Squeezed& squeezed;

    bool write(OutBuffer& out) {
        if (out.held == 0) return true;
        write_bytes(out.data.data(), static_cast<std::size_t>(out.held));
        squeezed.writes.push_back(static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
    bool next_part(std::int64_t /*index*/) {
        squeezed.parts.emplace_back();
        return true;
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        squeezed.parts.back().append(reinterpret_cast<const char*>(data), count);
        return true;
    }
};

PieceSource pieces_of(std::string_view input, std::size_t piece) {
    return {reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), piece};
}

}  // namespace

Written encode(std::string_view input, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Written written;
    RecordingSink sink{written};
    EncoderDriver encoder(out, sink);
    PieceSource source = pieces_of(input, piece);
    (void)encoder.drive(source);  // a recording sink takes every write
    return written;
}

Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out, bool keep_bytes) {
    out.held = 0;
    Decoded decoded{{}, PackedDecoder::Step::need_input};
    RecordingSink sink{decoded.output, keep_bytes};
    DecoderDriver decoder(out, sink);
    PieceSource source = pieces_of(text, piece);
    switch (decoder.drive(source)) {
        case DecoderDriver<RecordingSink>::End::done:
            decoded.last = PackedDecoder::Step::done;
            break;
        case DecoderDriver<RecordingSink>::End::damaged:
            decoded.last = PackedDecoder::Step::damaged;
            break;
        default:
            break;
    }
    return decoded;
}

Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Squeezed squeezed;
    squeezed.parts.emplace_back();
    PartRecordingSink sink{squeezed};
    SqueezerDriver squeezer(part_size, part_limit, header_length, out, sink);
    PieceSource source = pieces_of(text, piece);
    squeezed.bad_pair = squeezer.drive(source) == SqueezerDriver<PartRecordingSink>::End::bad_pair;
    return squeezed;
}

Expanded expand(std::string_view body, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Expanded expanded{{}, PairExpander::Step::need_input};
    RecordingSink sink{expanded.output};
    ExpanderDriver expander(out, sink);
    PieceSource source = pieces_of(body, piece);
    switch (expander.drive(source)) {
        case ExpanderDriver<RecordingSink>::End::done:
            expanded.last = PairExpander::Step::done;
            break;
        case ExpanderDriver<RecordingSink>::End::bad_byte:
            expanded.last = PairExpander::Step::bad_byte;
            break;
        default:
            break;
    }
    return expanded;
}

Written encode(std::string_view input, std::size_t piece) {
    return encode(input, piece, *std::make_unique<OutBuffer>());
}

Decoded decode(std::string_view text, std::size_t piece, bool keep_bytes) {
    return decode(text, piece, *std::make_unique<OutBuffer>(), keep_bytes);
}

Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece) {
    return squeeze(text, part_size, part_limit, header_length, piece,
                   *std::make_unique<OutBuffer>());
}

Expanded expand(std::string_view body, std::size_t piece) {
    return expand(body, piece, *std::make_unique<OutBuffer>());
}

}  // namespace textparts::test
