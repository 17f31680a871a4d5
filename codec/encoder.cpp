#include "codec/encoder.hpp"

#include <memory>

#include "codec/encoder_core.hpp"
#include "common/file_names.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

namespace {

// Hands the encoder's output to the work file until the step needs no more writing.
template <typename StepFn>
bool drive(StepFn step, platform::File& work, OutBuffer& out) {
    while (step() == PackedEncoder::Step::flush) {
        if (!write_held(work, out)) return false;
    }
    return true;
}

}  // namespace

Status encode_file(const char* input_path) {
    platform::File input = platform::File::open(input_path, platform::OpenMode::read_binary);
    if (!input.is_open() || !input.is_regular()) return status::no_input;
    const std::int64_t size = input.measure_size();
    if (size < 0) return status::no_input;
    // Creating the work file must not wipe out the file about to be read.
    if (platform::same_file(input_path, kWorkFileName)) return status::failed;

    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::write_binary);
    if (!work.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    OutBuffer& out = buffers->output;
    PackedEncoder encoder;
    ChunkReader reader(input, size, buffers->input);
    while (reader.next()) {
        const std::uint8_t* next = reader.begin();
        if (!drive([&] { return encoder.encode(next, reader.end(), out); }, work, out)) {
            return status::failed;
        }
    }
    if (reader.failed()) return status::no_input;
    if (!drive([&] { return encoder.finish(out); }, work, out) || !write_held(work, out)) {
        return status::failed;
    }
    return work.close() ? status::ok : status::failed;
}

}  // namespace textparts
