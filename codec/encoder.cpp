/*
 * Packs the input file into the work file: the reader supplies pieces, the encoder turns them into
 * text in the output buffer, and the sink writes that buffer out. Both files are opened and
 * compared before any packing starts.
 */
#include "codec/encoder.hpp"

#include <memory>

#include "codec/encoder_driver.hpp"
#include "common/file_names.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

Status encode_file(const char* input_path) {
    platform::File input = platform::File::open(input_path, platform::OpenMode::read_binary);
    if (!input.is_open()) return status::no_input;
    const std::int64_t size = input.measure_size();
    if (size < 0) return status::no_input;
    // Creating the work file must not wipe out the file about to be read.
    if (platform::same_file(input.identity(), platform::identity_of(kWorkFileName))) {
        return status::failed;
    }

    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::write_binary);
    if (!work.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    FileSink sink{work};
    EncoderDriver encoder(buffers->output, sink);
    ChunkReader reader(input, size, buffers->input);
    using End = EncoderDriver<FileSink>::End;
    const End end = encoder.drive(reader);
    // A failed read counts as a problem with the input, a failed write as one with the work file.
    if (end == End::source_failed) return status::no_input;
    if (end == End::sink_failed) return status::failed;
    // Closing can still fail, so success is reported only after it.
    return work.close() ? status::ok : status::failed;
}

}  // namespace textparts
