#include "parts/splitter.hpp"

#include <memory>

#include "common/file_names.hpp"
#include "common/join_path.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "parts/set_name.hpp"
#include "parts/splitter_core.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

namespace {

// The part file being written and the path that names it.
class PartWriter {
  public:
    explicit PartWriter(const BuiltPath& first_path)
        : path_(first_path), units_(first_path.size() - 5) {}

    bool open() {
        file_ = platform::File::open(path_.view(), platform::OpenMode::write_binary);
        return file_.is_open();
    }
    // Completes the part with what `out` holds and opens the one with the next number.
    bool next(OutBuffer& out, std::int64_t part_index) {
        if (!write_held(file_, out) || !file_.close()) return false;
        if (part_index >= part_format::kMaxParts) return false;
        step_part_number(path_, units_);
        return open();
    }
    platform::File& file() { return file_; }

  private:
    BuiltPath path_;
    std::size_t units_;
    platform::File file_;
};

}  // namespace

Status split_parts(std::int32_t part_size, std::int32_t part_limit, const char* set_code,
                   const char* output_directory, const char* base_name) {
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::read_binary);
    if (!work.is_open()) return status::failed;
    const std::int64_t size = work.measure_size();
    if (size < 0) return status::failed;

    const NameText set_name = set_name_for(base_name);
    BuiltPath first_path = join_path(output_directory, set_name.view());
    first_path.append(part_format::kFirstPartSuffix);
    PartWriter part(first_path);
    if (!part.open()) return status::failed;
    const HeaderBytes header = make_header(set_code, set_name);
    if (!part.file().write(header.bytes.data(), header.length)) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    OutBuffer& out = buffers->output;
    PairSqueezer squeezer(part_size, part_limit, static_cast<std::int64_t>(header.length));
    ChunkReader reader(work, size, buffers->input);
    bool ended = false;
    while (!ended && reader.next()) {
        const std::uint8_t* next = reader.begin();
        for (bool need_input = false; !need_input && !ended;) {
            switch (squeezer.squeeze(next, reader.end(), out)) {
                case PairSqueezer::Step::need_input:
                    need_input = true;
                    break;
                case PairSqueezer::Step::flush:
                    if (!write_held(part.file(), out)) return status::failed;
                    break;
                case PairSqueezer::Step::cut:
                    if (!part.next(out, squeezer.part_index())) return status::failed;
                    break;
                case PairSqueezer::Step::end:
                    ended = true;
                    break;
                case PairSqueezer::Step::bad_pair:
                    return status::failed;
            }
        }
    }
    if (reader.failed()) return status::failed;
    // Without an end mark the text ends at the last byte of the work file.
    const PairSqueezer::Closing closing = squeezer.closing();
    if (!write_held(part.file(), out) ||
        !part.file().write(closing.characters.data(), closing.length) || !part.file().close()) {
        return status::failed;
    }
    return status::ok;
}

}  // namespace textparts
