/*
 * Feeds a string to an encoder, squeezer or decoder core piece by piece and collects in memory
 * what the core puts out. On a flush step the driver empties the caller's buffer and calls the
 * core again within the same piece; once the piece is used up it goes on to the next. All three
 * drivers first reset the buffer's held count, since an earlier run may have left bytes in it. At
 * the end they drain what is still held, unless the core found the text bad.
 */
#include "tests/fuzz/core_drivers.hpp"

#include <algorithm>

#include "codec/encoder_core.hpp"
#include "parts/splitter_core.hpp"

namespace textparts::fuzz {

namespace {

void write_out(OutBuffer& out, Written& written) {
    // An empty buffer adds no entry, so a recorded size is never 0.
    if (out.held == 0) return;
    written.bytes.append(reinterpret_cast<const char*>(out.data.data()),
                         static_cast<std::size_t>(out.held));
    written.writes.push_back(static_cast<std::size_t>(out.held));
    out.held = 0;
}

// Calls `visit(begin, end)` for each piece of `input` while it answers true.
template <typename Visit>
void for_each_piece(std::string_view input, std::size_t piece, Visit visit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    // A `piece` of 0 would loop forever on non-empty input. Ten bytes in pieces of 4 are visited
    // as 4, 4 and 2; empty input gets no visit.
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::size_t length = std::min(piece, input.size() - at);
        if (!visit(data + at, data + at + length)) return;
    }
}

}  // namespace

Written encode(std::string_view input, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Written written;
    PackedEncoder encoder;
    for_each_piece(input, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while (encoder.encode(next, end, out) == PackedEncoder::Step::flush) {
            write_out(out, written);
        }
        return true;
    });
    while (encoder.finish(out) == PackedEncoder::Step::flush) write_out(out, written);
    write_out(out, written);
    return written;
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
                    // What is held belongs to the part being closed, so it must go out before the
                    // new part is added.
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
    // Characters still held are dropped here, and the last part gets no closing.
    if (squeezed.bad_pair) return squeezed;
    flush();
    const PairSqueezer::Closing closing = squeezer.closing();
    // The closing bypasses `out`, so `writes` does not count it: the sizes add up to the parts'
    // total length less `closing.length`.
    squeezed.parts.back().append(reinterpret_cast<const char*>(closing.characters.data()),
                                 closing.length);
    return squeezed;
}

Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Decoded decoded;
    PackedDecoder decoder;
    for_each_piece(text, piece, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while ((decoded.last = decoder.decode(next, end, out)) == PackedDecoder::Step::flush) {
            write_out(out, decoded.output);
        }
        // Any other answer ends the text, and later pieces are not fed.
        return decoded.last == PackedDecoder::Step::need_input;
    });
    // Damage drops the held bytes and keeps earlier flushes; a text that merely ran out still gets
    // them written.
    if (decoded.last != PackedDecoder::Step::damaged) write_out(out, decoded.output);
    return decoded;
}

}  // namespace textparts::fuzz
