/*
 * Runs each core through its driver and records what comes out. Every function empties the buffer,
 * ties a recording sink to its result, feeds the input through a PieceSource and turns the
 * driver's end into the result's last step or flag. The sinks empty the buffer on every write and
 * never report failure, so a run doesn't stop because of its sink. The overloads without a buffer
 * make one and pass it on.
 */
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
        // An empty buffer isn't recorded, so the list of writes holds no zeros.
        if (out.held == 0) return true;
        if (keep_bytes)
            written.bytes.append(reinterpret_cast<const char*>(out.data.data()),
                                 static_cast<std::size_t>(out.held));
        written.writes.push_back(static_cast<std::size_t>(out.held));
        // The sink has to mark the buffer as empty, or the same bytes would be recorded again on
        // the next write.
        out.held = 0;
        return true;
    }
};

// Runs `driver` over `input` in pieces of `piece` bytes.
template <typename Driver>
auto drive_in_pieces(Driver& driver, std::string_view input, std::size_t piece) {
    PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), piece);
    return driver.drive(source);
}

}  // namespace

Written encode(std::string_view input, std::size_t piece, OutBuffer& out) {
    // A caller's buffer may still hold bytes from an earlier run, which would otherwise show up in
    // this output.
    out.held = 0;
    Written written;
    RecordingSink sink{written};
    EncoderDriver encoder(out, sink);
    (void)drive_in_pieces(encoder, input, piece);  // a recording sink takes every write
    return written;
}

Decoded decode(std::string_view text, std::size_t piece, OutBuffer& out, bool keep_bytes) {
    out.held = 0;
    // need_input only fills the field until the end of the run is known.
    Decoded decoded{{}, PackedDecoder::Step::need_input};
    RecordingSink sink{decoded.output, keep_bytes};
    DecoderDriver decoder(out, sink);
    using End = DecoderDriver<RecordingSink>::End;
    const End end = drive_in_pieces(decoder, text, piece);
    // Only done and damaged are told apart; any other end counts as text that ran out.
    decoded.last = end == End::done      ? PackedDecoder::Step::done
                   : end == End::damaged ? PackedDecoder::Step::damaged
                                         : PackedDecoder::Step::need_input;
    return decoded;
}

Squeezed squeeze(std::string_view text, std::int32_t part_size, std::int32_t part_limit,
                 std::int64_t header_length, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Squeezed squeezed;
    // next_part() adds only the later parts, so the first must be there before anything is
    // written: write_bytes() appends to parts.back(), which an empty vector doesn't have.
    squeezed.parts.emplace_back();
    PartRecorder sink{squeezed};
    SqueezerDriver squeezer(part_size, part_limit, header_length, out, sink);
    // Only a bad pair is kept from the end; all other ends leave the flag false.
    squeezed.bad_pair =
        drive_in_pieces(squeezer, text, piece) == SqueezerDriver<PartRecorder>::End::bad_pair;
    return squeezed;
}

Expanded expand(std::string_view body, std::size_t piece, OutBuffer& out) {
    out.held = 0;
    Expanded expanded{{}, PairExpander::Step::need_input};
    RecordingSink sink{expanded.output};
    ExpanderDriver expander(out, sink);
    const auto end = drive_in_pieces(expander, body, piece);
    using End = ExpanderDriver<RecordingSink>::End;
    expanded.last = end == End::done       ? PairExpander::Step::done
                    : end == End::bad_byte ? PairExpander::Step::bad_byte
                                           : PairExpander::Step::need_input;
    return expanded;
}

Written encode(std::string_view input, std::size_t piece) {
    // The temporary buffer lives until the whole return expression is done, and the result holds
    // its own copies of the bytes.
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

bool PartRecorder::write(OutBuffer& out) {
    if (out.held == 0) return true;
    // The bytes go through write_bytes(), but the size is noted only here, so characters given
    // straight to write_bytes() join the part without counting as a write of the buffer.
    write_bytes(out.data.data(), static_cast<std::size_t>(out.held));
    squeezed.writes.push_back(static_cast<std::size_t>(out.held));
    out.held = 0;
    return true;
}

// The index isn't needed, since parts are kept in the order they are opened.
bool PartRecorder::next_part(std::int64_t /*index*/) {
    squeezed.parts.emplace_back();
    return true;
}

bool PartRecorder::write_bytes(const std::uint8_t* data, std::size_t count) {
    squeezed.parts.back().append(reinterpret_cast<const char*>(data), count);
    return true;
}

Expanded expand(std::string_view body, std::size_t piece) {
    return expand(body, piece, *std::make_unique<OutBuffer>());
}

}  // namespace textparts::test
