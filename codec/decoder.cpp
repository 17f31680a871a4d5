#include "codec/decoder.hpp"

#include <memory>

#include "codec/decoder_core.hpp"
#include "codec/output_name.hpp"
#include "common/file_names.hpp"
#include "common/join_path.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

Status decode_file(const char* output_directory, const char* set_name) {
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::read_text);
    if (!work.is_open()) return status::failed;
    const std::int64_t size = work.measure_size();
    if (size < 0) return status::failed;

    const BuiltPath output_path = join_path(output_directory, output_name_for(set_name).view());
    // The job's own files must survive: the one being read and the one that takes the status.
    if (platform::same_file(output_path.view(), kWorkFileName) ||
        platform::same_file(output_path.view(), kFlagFileName)) {
        return status::failed;
    }
    platform::File output =
        platform::File::open(output_path.view(), platform::OpenMode::write_binary);
    if (!output.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    OutBuffer& out = buffers->output;
    PackedDecoder decoder;
    ChunkReader reader(work, size, buffers->input);
    PackedDecoder::Step step = PackedDecoder::Step::need_input;
    while (step == PackedDecoder::Step::need_input && reader.next()) {
        const std::uint8_t* next = reader.begin();
        while ((step = decoder.decode(next, reader.end(), out)) == PackedDecoder::Step::flush) {
            if (!write_held(output, out)) return status::failed;
        }
    }
    // A damaged text drops the bytes still held; what was written before stays.
    if (step == PackedDecoder::Step::damaged) return status::damaged;
    if (reader.failed()) return status::failed;
    if (!write_held(output, out)) return status::failed;
    return output.close() ? status::ok : status::failed;
}

}  // namespace textparts
