#include "tests/support/cores.hpp"

#include <algorithm>
#include <memory>

#include "codec/encoder_core.hpp"
#include "parts/pair_squeezer.hpp"

namespace textparts::test {

namespace {

void write_out(OutBuffer& out, Written& written, bool keep_bytes = true) {
    if (out.held == 0) return;
    if (keep_bytes)
        written.bytes.append(reinterpret_cast<const char*>(out.data.data()),
                             static_cast<std::size_t>(out.held));
    written.writes.push_back(static_cast<std::size_t>(out.held));
    out.held = 0;
}

// Calls `visit(begin, end)` for each piece of `input`.
template <typename Visit>
bool for_each_piece(std::string_view input, std::size_t piece, Visit visit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::size_t length = std::min(piece, input.size() - at);
        if (!visit(data + at, data + at + length)) return false;
    }
    return true;
}

}  // namespace

Written encode(std::string_view input, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Written written;
    PackedEncoder encoder;
    for_each_piece(input, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while (encoder.encode(next, end, out) == PackedEncoder::Step::flush)
            write_out(out, written);
        return true;
    });
    while (encoder.finish(out) == PackedEncoder::Step::flush) write_out(out, written);
    write_out(out, written);
    return written;
}

Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out, bool keep_bytes) {
    out.held = 0;
    Decoded decoded{{}, PackedDecoder::Step::need_input};
    PackedDecoder decoder;
    for_each_piece(text, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while ((decoded.last = decoder.decode(next, end, out)) == PackedDecoder::Step::flush) {
            write_out(out, decoded.output, keep_bytes);
        }
        return decoded.last == PackedDecoder::Step::need_input;
    });
    if (decoded.last != PackedDecoder::Step::damaged) write_out(out, decoded.output, keep_bytes);
    return decoded;
}

Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Squeezed squeezed;
    squeezed.parts.emplace_back();
    PairSqueezer squeezer(part_size, part_limit, header_length);
    const auto flush = [&] {
        if (out.held == 0) return;
        squeezed.parts.back().append(reinterpret_cast<const char*>(out.data.data()),
                                     static_cast<std::size_t>(out.held));
        squeezed.writes.push_back(static_cast<std::size_t>(out.held));
        out.held = 0;
    };
    for_each_piece(text, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        for (;;) {
            switch (squeezer.squeeze(next, end, out)) {
                case PairSqueezer::Step::need_input:
                    return true;
                case PairSqueezer::Step::flush:
                    flush();
                    break;
                case PairSqueezer::Step::cut:
                    flush();
                    squeezed.parts.emplace_back();
                    break;
                case PairSqueezer::Step::end:
                    return false;
                case PairSqueezer::Step::bad_pair:
                    squeezed.bad_pair = true;
                    return false;
            }
        }
    });
    if (squeezed.bad_pair) return squeezed;
    flush();
    const PairSqueezer::Closing closing = squeezer.closing();
    squeezed.parts.back().append(reinterpret_cast<const char*>(closing.characters.data()),
                                 closing.length);
    return squeezed;
}

Expanded expand(std::string_view body, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Expanded expanded{{}, PairExpander::Step::need_input};
    PairExpander expander;
    for_each_piece(body, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        for (;;) {
            expanded.last = expander.expand(next, end, out);
            if (expanded.last == PairExpander::Step::flush) {
                write_out(out, expanded.output);
                continue;
            }
            if (expanded.last == PairExpander::Step::done) write_out(out, expanded.output);
            return expanded.last == PairExpander::Step::need_input;
        }
    });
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
