#include "codec/decoder.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

#include "codec/decoder_driver.hpp"
#include "codec/output_name.hpp"
#include "common/file_names.hpp"
#include "common/join_path.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

namespace {

// The identity of the file `path` names is asked once, then compared with each file read.
bool is_one_of(std::string_view path, std::span<const platform::FileIdentity> files) {
    const platform::FileIdentity target = platform::identity_of(path);
    return std::any_of(files.begin(), files.end(), [&](const platform::FileIdentity& file) {
        return platform::same_file(target, file);
    });
}

}  // namespace

Status decode_file(const char* output_directory, const char* set_name,
                   std::span<const platform::FileIdentity> parts_read) {
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::read_text);
    if (!work.is_open()) return status::failed;
    const std::int64_t size = work.measure_size();
    if (size < 0) return status::failed;

    const auto output_name = output_name_for(set_name);
    // A name the system takes for a device (NUL.a_.b on Windows) would swallow the rebuilt
    // file: refused like the other names a header must not carry.
    if (platform::names_a_device(output_name.view())) return status::damaged;
    const BuiltPath output_path = join_path(output_directory, output_name.view());
    // The job's own files must survive: the one being read, the one that takes the status
    // and the parts the text came from.
    if (platform::same_file(output_path.view(), kWorkFileName) ||
        platform::same_file(output_path.view(), kFlagFileName) ||
        is_one_of(output_path.view(), parts_read)) {
        return status::failed;
    }
    platform::File output =
        platform::File::open(output_path.view(), platform::OpenMode::write_binary);
    if (!output.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    FileSink sink{output};
    DecoderDriver decoder(buffers->output, sink);
    ChunkReader reader(work, size, buffers->input);
    using End = DecoderDriver<FileSink>::End;
    const End end = decoder.drive(reader);
    // A damaged text drops the bytes still held; what was written before stays.
    if (end == End::damaged) return status::damaged;
    if (end == End::source_failed || end == End::sink_failed) return status::failed;
    return output.close() ? status::ok : status::failed;
}

}  // namespace textparts
