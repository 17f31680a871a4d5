// The packed-text decoder on any text: in memory, whole and in pieces, and as the stage
// that reads the work file.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decoder.hpp"
#include "codec/decoder_core.hpp"
#include "codec/decoder_driver.hpp"
#include "common/file_names.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/fuzz/reference_decode.hpp"
#include "tests/fuzz/reference_settings.hpp"
#include "tests/fuzz/require.hpp"
#include "tests/fuzz/scratch_directory.hpp"
#include "tests/support/files.hpp"

namespace textparts::fuzz {

namespace {

using Step = PackedDecoder::Step;

struct DecodeRun {
    std::string bytes;                 // everything written, in order
    std::vector<std::int64_t> writes;  // the size of each write
    Step last = Step::need_input;
};

// Once the text is over, the decoder answers the same and adds nothing, whatever it is fed.
void check_text_stays_over(PackedDecoder& decoder, Step last, const std::uint8_t* rest,
                           const std::uint8_t* end, OutBuffer& out) {
    const std::int32_t held = out.held;
    static constexpr std::string_view kMore = "4SAF}35YK|31J~";
    const auto* more = reinterpret_cast<const std::uint8_t*>(kMore.data());
    const std::uint8_t* more_next = more;
    TEXTPARTS_REQUIRE(decoder.decode(rest, end, out) == last, "the text's end did not stay");
    TEXTPARTS_REQUIRE(decoder.decode(more_next, more + kMore.size(), out) == last,
                      "the text's end did not stay for further text");
    TEXTPARTS_REQUIRE(out.held == held, "bytes put out after the text was over");
}

// Keeps what the stage would write, and that no write goes beyond the buffer.
struct RunSink {
    DecodeRun& run;

    bool write(OutBuffer& out) {
        TEXTPARTS_REQUIRE(out.held >= 0 && out.held <= kChunkSize, "a write beyond the buffer");
        if (out.held > 0) {
            run.bytes.append(reinterpret_cast<const char*>(out.data.data()),
                             static_cast<std::size_t>(out.held));
            run.writes.push_back(out.held);
        }
        out.held = 0;
        return true;
    }
};

Step step_of(DecoderDriver<RunSink>::End end) {
    switch (end) {
        case DecoderDriver<RunSink>::End::done:
            return Step::done;
        case DecoderDriver<RunSink>::End::damaged:
            return Step::damaged;
        default:
            return Step::need_input;
    }
}

// Decodes `text` in pieces of the sizes `piece_size` gives, in turn, through the stage's
// driver.
template <typename PieceSize>
DecodeRun decode_in_pieces(std::string_view text, PieceSize piece_size, OutBuffer& out) {
    DecodeRun run;
    out.held = 0;
    RunSink sink{run};
    DecoderDriver decoder(out, sink);
    const auto* next = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = next + text.size();
    for (std::size_t index = 0; next < end; ++index) {
        const std::uint8_t* piece_end =
            next + std::min<std::size_t>(piece_size(index), static_cast<std::size_t>(end - next));
        next = decoder.take(next, piece_end);
        if (decoder.end() == DecoderDriver<RunSink>::End::ran_out) {
            TEXTPARTS_REQUIRE(next == piece_end, "more input asked for before the piece is used");
            continue;
        }
        check_text_stays_over(decoder.decoder(), step_of(decoder.end()), next, end, out);
        break;
    }
    // A damaged text drops the bytes still held.
    run.last = step_of(decoder.finish());
    return run;
}

void check_against_reference(const DecodeRun& run, std::string_view text) {
    const ReferenceDecoded expected = decode_reference(text);
    // The write points decide what a damaged text leaves in the output file.
    TEXTPARTS_REQUIRE(run.writes == expected.writes, "writes differ from the reference's");
    switch (expected.end) {
        case ReferenceDecoded::End::damaged:
            TEXTPARTS_REQUIRE(run.last == Step::damaged, "damage not found");
            TEXTPARTS_REQUIRE(expected.bytes.starts_with(run.bytes),
                              "bytes before the damage differ from the reference's");
            return;
        case ReferenceDecoded::End::text_ended:
            TEXTPARTS_REQUIRE(run.last == Step::done, "the text's end not found");
            break;
        case ReferenceDecoded::End::ran_out:
            TEXTPARTS_REQUIRE(run.last == Step::need_input, "a text that ran out was ended");
            break;
    }
    TEXTPARTS_REQUIRE(run.bytes == expected.bytes, "bytes differ from the reference's");
}

// The stage reads the work file in text mode; a file that reads short is refused.
void check_decoder_stage(std::string_view text, const DecodeRun& whole) {
    constexpr const char* kOutputName = "out_";  // from the set name "out"
    test::write_file(std::string(kWorkFileName), text);
    const Status decoded = decode_file("", "out");
    const std::string output = test::read_file(kOutputName);
    TEXTPARTS_REQUIRE(test::list_files() == std::vector<std::string>({"_temp_", kOutputName}),
                      "files other than the work file and the output");
    if (text_mode_reference(text) != text) {
        TEXTPARTS_REQUIRE(decoded == status::failed, "a work file that reads short accepted");
        TEXTPARTS_REQUIRE(output.empty(), "output written from a work file that reads short");
        return;
    }
    TEXTPARTS_REQUIRE(decoded == (whole.last == Step::damaged ? status::damaged : status::ok),
                      "the stage's status differs from the core's answer");
    TEXTPARTS_REQUIRE(output == whole.bytes, "the stage wrote other bytes than the core");
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    textparts::fuzz::enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    ByteReader reader(data, size);
    const DecoderInput input = read_decoder_input(reader);
    static const auto out = std::make_unique<OutBuffer>();

    const DecodeRun whole = decode_in_pieces(
        input.text, [&](std::size_t) { return input.text.size(); }, *out);
    const DecodeRun pieces = decode_in_pieces(
        input.text, [&](std::size_t i) { return input.piece_size(i); }, *out);
    TEXTPARTS_REQUIRE(pieces.last == whole.last, "pieces end the text differently");
    TEXTPARTS_REQUIRE(pieces.writes == whole.writes, "pieces move the writes");
    TEXTPARTS_REQUIRE(pieces.bytes == whole.bytes, "pieces change the bytes");
    check_against_reference(whole, input.text);
    check_decoder_stage(input.text, whole);
    return 0;
}
