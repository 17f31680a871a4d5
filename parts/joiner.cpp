#include "parts/joiner.hpp"

#include <memory>

#include "common/file_names.hpp"
#include "parts/header.hpp"
#include "parts/joiner_core.hpp"
#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "platform/buffer_io.hpp"
#include "platform/file.hpp"

namespace textparts {

namespace {

// Opens a part for reading as raw bytes and takes its size; the file is closed (not open)
// when it is not a plain file or its size can't be had.
platform::File open_part(std::string_view path, std::int64_t& size) {
    platform::File file = platform::File::open(path, platform::OpenMode::read_binary);
    size = file.is_open() && file.is_regular() ? file.measure_size() : -1;
    return size < 0 ? platform::File() : std::move(file);
}

// Where the units digit of the part number stands: the last '0' of the path, with room for
// a tens digit before it. npos when the path has none.
std::size_t units_digit_of(std::string_view path) {
    const std::size_t zero = path.rfind('0');
    return zero == 0 ? std::string_view::npos : zero;
}

}  // namespace

Status join_parts(HeaderResult& result, FieldText& first_part_path) {
    std::int64_t size = 0;
    platform::File part = open_part(first_part_path.view(), size);
    if (!part.is_open()) return status::no_input;
    // Creating the work file must not wipe out the part about to be read.
    if (platform::same_file(first_part_path.view(), kWorkFileName)) return status::failed;
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::write_text);
    if (!work.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    OutBuffer& out = buffers->output;
    HeaderReader header;
    PairExpander expander;
    bool header_complete = false;
    const std::size_t units = units_digit_of(first_part_path.view());

    for (int part_index = 0;; ++part_index) {
        ChunkReader reader(part, size, buffers->input);
        while (reader.next()) {
            const std::uint8_t* next = reader.begin();
            if (!header_complete) {
                const HeaderReader::Step step = header.read(next, reader.end());
                if (step == HeaderReader::Step::failed) return header.failure();
                header_complete = step == HeaderReader::Step::complete;
                if (!header_complete) continue;
            }
            for (;;) {
                const PairExpander::Step step = expander.expand(next, reader.end(), out);
                if (step == PairExpander::Step::need_input) break;
                if (step == PairExpander::Step::bad_byte) return status::failed;
                if (!write_held(work, out)) return status::failed;
                if (step == PairExpander::Step::done) {
                    if (!work.close()) return status::failed;
                    result.name_ = header.name();
                    return status::ok;
                }
            }
        }
        if (reader.failed()) return status::failed;
        if (!header_complete) return header.failure();

        // The part is used up before the end mark: the text goes on in the next one.
        part = platform::File();
        if (units == std::string_view::npos || part_index + 1 >= part_format::kMaxParts) {
            return status::damaged;
        }
        step_part_number(first_part_path, units);
        part = open_part(first_part_path.view(), size);
        if (!part.is_open()) return status::damaged;
    }
}

}  // namespace textparts
