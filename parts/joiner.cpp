#include "parts/joiner.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

#include "common/file_names.hpp"
#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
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
    size = file.is_open() ? file.measure_size() : -1;
    return size < 0 ? platform::File() : std::move(file);
}

// Where the units digit of the part number stands: the last '0' of the path, with room for
// a tens digit before it. npos when the path has none.
std::size_t units_digit_of(std::string_view path) {
    const std::size_t zero = path.rfind('0');
    return zero == 0 ? std::string_view::npos : zero;
}

// The bodies of the parts in number order, a chunk at a time: the expander's source. The
// header comes off the first part first; a part used up before the end mark is followed by
// the one with the next number. Once the pieces have run out, status() says why.
class PartBodies {
  public:
    PartBodies(FieldText& first_part_path, platform::File first_part, std::int64_t size,
               Chunk& chunk, platform::FileIdentity work_file)
        : path_(first_part_path),
          units_(units_digit_of(first_part_path.view())),
          part_(std::move(first_part)),
          chunk_(chunk),
          work_file_(work_file) {
        reader_.emplace(part_, size, chunk_);
        parts_read_[0] = part_.identity();
    }

    bool next() {
        for (;;) {
            if (reader_->next()) {
                begin_ = reader_->begin();
                if (header_complete_) return true;
                const HeaderReader::Step step = header_.read(begin_, reader_->end());
                if (step == HeaderReader::Step::failed) return stop(header_.failure());
                header_complete_ = step == HeaderReader::Step::complete;
                if (header_complete_) return true;
                continue;
            }
            if (reader_->failed()) return stop(status::failed);
            if (!header_complete_) return stop(header_.failure());
            if (const Status opened = open_next_part(); opened != status::ok) return stop(opened);
        }
    }
    [[nodiscard]] const std::uint8_t* begin() const { return begin_; }
    [[nodiscard]] const std::uint8_t* end() const { return reader_->end(); }
    [[nodiscard]] bool failed() const { return status_ != status::ok; }
    [[nodiscard]] Status status() const { return status_; }
    [[nodiscard]] const HeaderReader& header() const { return header_; }
    // The files the parts came from, the first one on, in number order.
    [[nodiscard]] std::span<const platform::FileIdentity> parts_read() const {
        return {parts_read_.data(), static_cast<std::size_t>(part_index_) + 1};
    }

  private:
    bool stop(Status why) {
        status_ = why;
        return false;
    }
    // The part is used up before the end mark: the text goes on in the next one.
    [[nodiscard]] Status open_next_part() {
        part_ = platform::File();
        if (units_ == std::string_view::npos || part_index_ + 1 >= part_format::kMaxParts) {
            return status::damaged;
        }
        ++part_index_;
        step_part_number(path_, units_);
        std::int64_t size = 0;
        part_ = open_part(path_.view(), size);
        if (!part_.is_open()) return status::damaged;
        // A part that is the work file itself would be read while it is written.
        if (platform::same_file(part_.identity(), work_file_)) return status::failed;
        parts_read_[static_cast<std::size_t>(part_index_)] = part_.identity();
        reader_.emplace(part_, size, chunk_);
        return status::ok;
    }

    FieldText& path_;
    std::size_t units_;
    platform::File part_;
    Chunk& chunk_;
    platform::FileIdentity work_file_;
    std::optional<ChunkReader> reader_;
    int part_index_ = 0;
    std::array<platform::FileIdentity, part_format::kMaxParts> parts_read_{};
    HeaderReader header_;
    bool header_complete_ = false;
    const std::uint8_t* begin_ = nullptr;
    Status status_ = status::ok;
};

}  // namespace

Status join_parts(HeaderResult& result, FieldText& first_part_path) {
    std::int64_t size = 0;
    platform::File part = open_part(first_part_path.view(), size);
    if (!part.is_open()) return status::no_input;
    // Creating the work file must not wipe out the part about to be read.
    if (platform::same_file(part.identity(), platform::identity_of(kWorkFileName))) {
        return status::failed;
    }
    platform::File work = platform::File::open(kWorkFileName, platform::OpenMode::write_text);
    if (!work.is_open()) return status::failed;

    const auto buffers = std::make_unique<StageBuffers>();
    PartBodies bodies(first_part_path, std::move(part), size, buffers->input, work.identity());
    FileSink sink{work};
    ExpanderDriver expander(buffers->output, sink);
    switch (expander.drive(bodies)) {
        case ExpanderDriver<FileSink>::End::done:
            if (!work.close()) return status::failed;
            result.name_ = bodies.header().name();
            result.parts_count_ = bodies.parts_read().size();
            std::copy(bodies.parts_read().begin(), bodies.parts_read().end(),
                      result.parts_read_.begin());
            return status::ok;
        case ExpanderDriver<FileSink>::End::bad_byte:
        case ExpanderDriver<FileSink>::End::sink_failed:
            return status::failed;
        case ExpanderDriver<FileSink>::End::ran_out:
        case ExpanderDriver<FileSink>::End::source_failed:
            break;
    }
    return bodies.status();
}

}  // namespace textparts
