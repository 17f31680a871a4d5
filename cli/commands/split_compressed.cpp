#include "cli/commands/split_compressed.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "cli/report/progress.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"
#include "cli/threads/counted_input.hpp"
#include "compress/gzip_writer.hpp"
#include "compress/gzip_writer_driver.hpp"
#include "parts/header.hpp"
#include "sets/compressed_sets.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

// The gzip header's modification time: seconds since 1970, 0 where 32 bits can't hold it.
std::uint32_t header_mtime(const system::FileStatus& status) {
#ifdef _WIN32
    const std::int64_t seconds = status.modified;
#else
    const std::int64_t seconds = status.modified / 1000000000;
#endif
    if (seconds <= 0 || seconds > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(seconds);
}

// Where the writer's stream goes: into the spool, and into the count of its set.
class StreamSink {
  public:
    StreamSink(Spool& spool, CountedInput& count) : spool_(spool), count_(count) {}
    bool write(OutBuffer& out) {
        const Bytes bytes(out.data.data(), static_cast<std::size_t>(out.held));
        out.held = 0;
        if (bytes.empty()) return true;
        if (!spool_.write(bytes, error_)) return false;
        Chunk* space = count_.space();
        if (space == nullptr) return false;
        std::memcpy(space->data(), bytes.data(), bytes.size());
        return count_.feed(Bytes(space->data(), bytes.size()));
    }
    [[nodiscard]] const FileError& error() const { return error_; }

  private:
    Spool& spool_;
    CountedInput& count_;
    FileError error_;
};

// The rest of a pipe copied after what it gave so far, so that the copy is all of it.
bool copy_rest(InputFile& file, Spool& copy, Chunk& chunk) {
    FileError error;
    for (;;) {
        const std::int64_t got = file.read(chunk, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        if (got == 0) return true;
        if (interrupted()) return false;
        if (!copy.write(Bytes(chunk.data(), static_cast<std::size_t>(got)), error)) {
            complain_about(error.path, error.reason);
            return false;
        }
    }
}

// The input from its start again, as it is: a file rewound, a pipe's copy read back.
bool input_again(InputFile& file, std::optional<Spool>& pipe_copy, Chunk& chunk, bool read_all) {
    FileError error;
    bool again = true;
    if (pipe_copy) {
        again =
            (read_all || copy_rest(file, *pipe_copy, chunk)) && pipe_copy->read_back(file, error);
        if (again) pipe_copy.reset();
    } else {
        again = file.rewind(error);
    }
    if (!again && !error.path.empty()) complain_about(error.path, error.reason);
    return again;
}

}  // namespace

std::optional<CompressedInput> compress_input(InputFile& file, std::optional<Spool>& pipe_copy,
                                              const std::string& shown, std::string& base_name,
                                              const SplitOptions& options) {
    const std::string said = escape_for_terminal(shown);
    CompressedInput result;
    if (!pipe_copy) result.identity = system::identity_of(file.descriptor());
    const system::FileStatus opened = system::status_of(file.descriptor());
    const std::uint32_t mtime = pipe_copy ? 0 : header_mtime(opened);
    const std::string stream_name = base_name + std::string(kCompressedExtension);
    const NameText set_name = set_name_at_characters(stream_name).name;
    const HeaderBytes header = make_header(options.set_code, set_name);

    FileError error;
    Spool stream("a temporary file for the gzip stream");
    if (!stream.open(error)) {
        complain_about(error.path, error.reason);
        return std::nullopt;
    }
    GzipWriter writer;
    if (writer.start(base_name, mtime, options.compression_level) != GzipWriter::Start::ok) {
        complain_about(said, "the compression could not start (out of memory)");
        return std::nullopt;
    }
    auto chunk = std::make_unique<Chunk>();
    auto out = std::make_unique<OutBuffer>();
    std::optional<CountedInput> count(std::in_place, static_cast<std::int64_t>(header.length));
    StreamSink sink(stream, *count);
    GzipWriterDriver<StreamSink> driver(writer, *out, sink);
    ShrinkCheck check(options.compression == Compression::always);
    // Why the writer stopped: its spool's error, or zlib's refusal.
    const auto compression_failed = [&] {
        const FileError& spool = sink.error();
        if (spool.path.empty()) {
            complain_about(said, "the compression failed");
        } else {
            complain_about(spool.path, spool.reason);
        }
        return std::nullopt;
    };
    bool gave_up = false;
    bool read_all = false;
    // The compression is a pass of its own over the input; the split's comes after it.
    std::optional<Progress> progress(std::in_place, shown, file.size());
    while (!gave_up) {
        const std::int64_t got = file.read(*chunk, error);
        // A read the interruption broke is no fault of the file.
        if (interrupted()) {
            complain_about(said, "interrupted; nothing was written");
            return std::nullopt;
        }
        if (got < 0) {
            complain_about(error.path, error.reason);
            return std::nullopt;
        }
        if (got == 0) {
            read_all = true;
            break;
        }
        progress->advance(got);
        if (pipe_copy &&
            !pipe_copy->write(Bytes(chunk->data(), static_cast<std::size_t>(got)), error)) {
            complain_about(error.path, error.reason);
            return std::nullopt;
        }
        // The piece cut at the probe, so that every face decides at the same byte.
        const std::uint8_t* at = chunk->data();
        const std::uint8_t* end = at + got;
        while (at < end && !gave_up) {
            const auto piece = static_cast<std::ptrdiff_t>(
                check.next_piece(writer.bytes_in(), static_cast<std::uint64_t>(end - at)));
            const std::uint8_t* stop = at + piece;
            if (driver.take(at, stop) != stop) return compression_failed();
            at = stop;
            if (ShrinkCheck::at_probe(writer.bytes_in()) && !driver.end_block()) {
                return compression_failed();
            }
            gave_up =
                check.after_piece(writer.bytes_in(), writer.bytes_out()) == ShrinkVerdict::give_up;
        }
    }
    if (!gave_up) {
        if (driver.finish() != GzipWriterDriver<StreamSink>::End::ok) return compression_failed();
        gave_up = check.at_end(writer.bytes_in(), writer.bytes_out()) == ShrinkVerdict::give_up;
    }
    // The file is held to what it was at its open, as the split holds the stream.
    if (!pipe_copy && read_all) {
        const system::FileStatus now = system::status_of(file.descriptor());
        if (now.size != opened.size || now.modified != opened.modified ||
            static_cast<std::int64_t>(writer.bytes_in()) != opened.size) {
            complain_about(said, "changed while it was compressed");
            return std::nullopt;
        }
    }
    progress.reset();
    if (gave_up) {
        count.reset();
        tell(said +
             ": compressed it would not be 5% smaller; split uncompressed "
             "(--compress=always keeps it compressed)");
        if (!input_again(file, pipe_copy, *chunk, read_all)) return std::nullopt;
        return result;
    }
    result.count = count->finish();
    count.reset();
    // The stream is now the file split; a pipe's copy of the input is no longer needed.
    if (!stream.read_back(file, error)) {
        complain_about(error.path, error.reason);
        return std::nullopt;
    }
    pipe_copy.reset();
    base_name = stream_name;
    return result;
}

}  // namespace textparts::cli
