#pragma once

// Runs the four cores through the drivers their stages use: the input comes in chunks of
// kChunkSize bytes, the output gathers in one OutBuffer, and the sink takes the buffer
// whenever the driver writes it. The chunks point into the input instead of being read
// from a file, so what is measured is the core and nothing of the file I/O.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "parts/expander_driver.hpp"
#include "parts/squeezer_driver.hpp"

namespace textparts::bench {

using ByteSpan = std::span<const std::uint8_t>;

inline PieceSource chunks_of(ByteSpan input) {
    return {input.data(), input.size(), static_cast<std::size_t>(kChunkSize)};
}

// The bodies of the parts in number order, each cut into chunks of its own as the joiner
// reads its files.
class BodiesSource {
  public:
    explicit BodiesSource(const std::vector<std::vector<std::uint8_t>>& bodies)
        : bodies_(bodies), chunks_(chunks_of({})) {}

    bool next() {
        while (!chunks_.next()) {
            if (index_ == bodies_.size()) return false;
            chunks_ = chunks_of(bodies_[index_++]);
        }
        return true;
    }
    [[nodiscard]] const std::uint8_t* begin() const { return chunks_.begin(); }
    [[nodiscard]] const std::uint8_t* end() const { return chunks_.end(); }
    [[nodiscard]] static bool failed() { return false; }

  private:
    const std::vector<std::vector<std::uint8_t>>& bodies_;
    std::size_t index_ = 0;
    PieceSource chunks_;
};

// The sinks are in bench/sinks.hpp.

template <typename Sink>
void encode(ByteSpan input, OutBuffer& out, Sink& sink) {
    EncoderDriver encoder(out, sink);
    PieceSource source = chunks_of(input);
    (void)encoder.drive(source);  // the benchmark sinks take every write
}

// False when the text is damaged.
template <typename Sink>
bool decode(ByteSpan text, OutBuffer& out, Sink& sink) {
    DecoderDriver decoder(out, sink);
    PieceSource source = chunks_of(text);
    return decoder.drive(source) != DecoderDriver<Sink>::End::damaged;
}

// False on a pair that has no symbol.
template <typename Sink>
bool squeeze(ByteSpan text, std::int32_t part_size, std::int32_t part_limit,
             std::int64_t header_length, OutBuffer& out, Sink& sink) {
    SqueezerDriver squeezer(part_size, part_limit, header_length, out, sink);
    PieceSource source = chunks_of(text);
    using End = typename SqueezerDriver<Sink>::End;
    const End end = squeezer.drive(source);
    return end == End::ended || end == End::ran_out;
}

// False when the end mark is missing or a byte is not allowed.
template <typename Sink>
bool expand(const std::vector<std::vector<std::uint8_t>>& bodies, OutBuffer& out, Sink& sink) {
    ExpanderDriver expander(out, sink);
    BodiesSource source(bodies);
    return expander.drive(source) == ExpanderDriver<Sink>::End::done;
}

}  // namespace textparts::bench
