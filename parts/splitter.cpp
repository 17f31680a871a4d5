#include "parts/splitter.hpp"

#include <memory>

#include "common/file_names.hpp"
#include "common/join_path.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "parts/set_name.hpp"
#include "parts/squeezer_driver.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

namespace {

// How far the units digit of the part number stands from the end of a part path: the '0'
// of "0.txt".
constexpr std::size_t kUnitsDigitFromEnd = part_format::kFirstPartSuffix.size() - 1;

// The part file being written and the path that names it: the squeezer's sink.
class PartWriter {
  public:
    PartWriter(const BuiltPath& first_path, platform::FileIdentity work_file,
               platform::FileIdentity input)
        : path_(first_path),
          units_(first_path.size() - kUnitsDigitFromEnd),
          work_file_(work_file),
          input_(input) {}

    // Creating a part that is the work file or the input under another name would truncate
    // the text being read, or the file the set is made of.
    bool open() {
        const platform::FileIdentity target = platform::identity_of(path_.view());
        if (platform::same_file(target, work_file_) || platform::same_file(target, input_)) {
            return false;
        }
        file_ = platform::File::open(path_.view(), platform::OpenMode::write_binary);
        return file_.is_open();
    }
    bool write(OutBuffer& out) { return write_held(file_, out); }
    // Closes the part and opens the one numbered `part_index`.
    bool next_part(std::int64_t part_index) {
        if (!file_.close()) return false;
        if (part_index >= part_format::kMaxParts) return false;
        step_part_number(path_, units_);
        return open();
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        return file_.write(data, count);
    }
    platform::File& file() { return file_; }

  private:
    BuiltPath path_;
    std::size_t units_;
    platform::FileIdentity work_file_;
    platform::FileIdentity input_;
    platform::File file_;
};

}  // namespace

Status split_parts(const PartSetPlan& plan) {
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::read_binary);
    if (!work.is_open()) return status::failed;
    const std::int64_t size = work.measure_size();
    if (size < 0) return status::failed;

    const NameText set_name = set_name_for(plan.base_name);
    BuiltPath first_path = join_path(plan.output_directory, set_name.view());
    first_path.append(part_format::kFirstPartSuffix);
    PartWriter part(first_path, work.identity(), plan.input);
    if (!part.open()) return status::failed;
    const HeaderBytes header = make_header(plan.set_code, set_name);
    if (!part.file().write(header.bytes.data(), header.length)) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    SqueezerDriver squeezer(plan.part_size, plan.part_limit,
                            static_cast<std::int64_t>(header.length), buffers->output, part);
    ChunkReader reader(work, size, buffers->input);
    using End = SqueezerDriver<PartWriter>::End;
    // Without an end mark the text ends at the last byte of the work file.
    const End end = squeezer.drive(reader);
    if ((end != End::ended && end != End::ran_out) || !part.file().close()) return status::failed;
    return status::ok;
}

}  // namespace textparts
