#pragma once

// Drives the four in-memory cores the way their stages do: the input comes in chunks of
// kChunkSize bytes, the output gathers in one OutBuffer, and the sink takes the buffer
// whenever a core asks for a write. The chunks point into the input instead of being read
// from a file, so what is measured is the core and nothing of the file I/O.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/decoder_core.hpp"
#include "codec/encoder_core.hpp"
#include "common/chunk.hpp"
#include "parts/pair_expander.hpp"
#include "parts/pair_squeezer.hpp"

namespace textparts::bench {

using ByteSpan = std::span<const std::uint8_t>;

// Calls `visit(begin, end)` for each chunk of `input` until it answers false.
template <typename Visit>
void for_each_chunk(ByteSpan input, Visit visit) {
    const std::size_t chunk = kChunkSize;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        const std::size_t length = std::min(chunk, input.size() - at);
        if (!visit(input.data() + at, input.data() + at + length)) return;
    }
}

// A sink has write(OutBuffer&), which takes what `out` holds and empties it, next_part()
// for a cut, and write_bytes(data, count) for the squeezer's closing characters.

inline void encode(ByteSpan input, OutBuffer& out, auto& sink) {
    PackedEncoder encoder;
    for_each_chunk(input, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while (encoder.encode(next, end, out) == PackedEncoder::Step::flush) sink.write(out);
        return true;
    });
    while (encoder.finish(out) == PackedEncoder::Step::flush) sink.write(out);
    sink.write(out);
}

// False when the text is damaged.
inline bool decode(ByteSpan text, OutBuffer& out, auto& sink) {
    PackedDecoder decoder;
    PackedDecoder::Step step = PackedDecoder::Step::need_input;
    for_each_chunk(text, [&](const std::uint8_t* next, const std::uint8_t* end) {
        while ((step = decoder.decode(next, end, out)) == PackedDecoder::Step::flush) {
            sink.write(out);
        }
        return step == PackedDecoder::Step::need_input;
    });
    if (step == PackedDecoder::Step::damaged) return false;
    sink.write(out);
    return true;
}

// False on a pair that has no symbol.
inline bool squeeze(ByteSpan text, std::int32_t part_size, std::int32_t part_limit,
                    std::int64_t header_length, OutBuffer& out, auto& sink) {
    PairSqueezer squeezer(part_size, part_limit, header_length);
    bool bad_pair = false;
    for_each_chunk(text, [&](const std::uint8_t* next, const std::uint8_t* end) {
        for (;;) {
            switch (squeezer.squeeze(next, end, out)) {
                case PairSqueezer::Step::need_input:
                    return true;
                case PairSqueezer::Step::flush:
                    sink.write(out);
                    break;
                case PairSqueezer::Step::cut:
                    sink.write(out);
                    sink.next_part();
                    break;
                case PairSqueezer::Step::end:
                    return false;
                case PairSqueezer::Step::bad_pair:
                    bad_pair = true;
                    return false;
            }
        }
    });
    if (bad_pair) return false;
    sink.write(out);
    const PairSqueezer::Closing closing = squeezer.closing();
    sink.write_bytes(closing.characters.data(), closing.length);
    return true;
}

// The bodies of the parts in number order, each read in chunks of its own as the joiner
// reads its files. False when the end mark is missing or a byte is not allowed.
inline bool expand(const std::vector<std::vector<std::uint8_t>>& bodies, OutBuffer& out,
                   auto& sink) {
    PairExpander expander;
    PairExpander::Step step = PairExpander::Step::need_input;
    for (const auto& body : bodies) {
        for_each_chunk(body, [&](const std::uint8_t* next, const std::uint8_t* end) {
            for (;;) {
                step = expander.expand(next, end, out);
                if (step == PairExpander::Step::need_input) return true;
                if (step == PairExpander::Step::bad_byte) return false;
                sink.write(out);
                if (step == PairExpander::Step::done) return false;
            }
        });
        if (step != PairExpander::Step::need_input) break;
    }
    return step == PairExpander::Step::done;
}

}  // namespace textparts::bench
