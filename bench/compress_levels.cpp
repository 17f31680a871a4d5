// The gzip writer at each level over whole files: stream size, ratio, the packed text's
// length against that of the file itself (what the number of parts follows), and compression
// and decompression speed through the cores' drivers, in memory. For bench/compress_compare.sh.
//
//   compress_levels FILE...    one table row per file and level

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "compress/gzip_reader_driver.hpp"
#include "compress/gzip_writer_driver.hpp"
#include "sets/set_count.hpp"

namespace {

using textparts::OutBuffer;

constexpr int kLevels[] = {1, 3, 6, 9};
constexpr int kRounds = 3;  // the fastest of these is shown

// Sink for the writer's driver that appends each buffer to a vector it doesn't own. Setting held
// to 0 marks the buffer as empty, so the driver can fill it again.
struct KeptStream {
    std::vector<std::uint8_t>* bytes;
    bool write(OutBuffer& out) {
        bytes->insert(bytes->end(), out.data.data(), out.data.data() + out.held);
        out.held = 0;
        return true;
    }
};

// Sink for the reader's driver that only adds up lengths, so the time measured for decompression
// holds no copying into a growing vector.
struct Counted {
    std::int64_t bytes = 0;
    bool write(OutBuffer& out) {
        bytes += out.held;
        out.held = 0;
        return true;
    }
};

// Uses the steady clock, which can't be set back or forward in the middle of a measurement.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gives the pass the bytes in pieces of kChunkSize, the last one shorter when the size isn't a
// multiple. The count is read only after finish has closed the pass.
std::int64_t packed_count(const std::vector<std::uint8_t>& bytes) {
    textparts::SetCountPass pass(0);
    for (std::size_t at = 0; at < bytes.size(); at += textparts::kChunkSize) {
        const std::size_t end = std::min(bytes.size(), at + textparts::kChunkSize);
        pass.take(bytes.data() + at, bytes.data() + end);
    }
    pass.finish();
    return pass.count().counted();
}

// Prints one row per level and returns false at the first failure, so rows of earlier levels may
// already be out by then.
bool run(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // A file that couldn't be opened has its fail bit set without the eof bit.
    if (!file.eof() && file.fail()) {
        std::fprintf(stderr, "compress_levels: can't read %s\n", path);
        return false;
    }
    // Megabytes of 1000000 bytes, not MiB.
    const double mb = static_cast<double>(input.size()) / 1e6;
    const std::int64_t plain_count = packed_count(input);
    auto out = std::make_unique<OutBuffer>();
    for (const int level : kLevels) {
        std::vector<std::uint8_t> stream;
        // Larger than any real time, so the first round always replaces it.
        double best_in = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            // Clearing keeps the capacity, so later rounds of this level append without growing
            // the vector. What the last round leaves here is the stream that the decompression
            // rounds read.
            stream.clear();
            textparts::GzipWriter writer;
            if (writer.start("file", 0, level) != textparts::GzipWriter::Start::ok) return false;
            KeptStream sink{&stream};
            textparts::GzipWriterDriver<KeptStream> driver(writer, *out, sink);
            textparts::PieceSource source(input.data(), input.size(), textparts::kChunkSize);
            // The clock starts after the writer, driver and source are set up, so only drive is
            // timed.
            const auto start = std::chrono::steady_clock::now();
            if (driver.drive(source) != textparts::GzipWriterDriver<KeptStream>::End::ok) {
                return false;
            }
            best_in = std::min(best_in, seconds_since(start));
        }
        double best_out = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            textparts::GzipReader reader;
            Counted sink;
            textparts::GzipReaderDriver<Counted> driver(reader, *out, sink);
            textparts::PieceSource source(stream.data(), stream.size(), textparts::kChunkSize);
            const auto start = std::chrono::steady_clock::now();
            const auto end = driver.drive(source);
            best_out = std::min(best_out, seconds_since(start));
            // A round counts only if the reader reached its proper end and gave back as many bytes
            // as the file has. The check comes after the clock was read and so costs no measured
            // time.
            if (end != textparts::GzipReaderDriver<Counted>::End::done ||
                sink.bytes != static_cast<std::int64_t>(input.size())) {
                std::fprintf(stderr, "compress_levels: %s does not read back\n", path);
                return false;
            }
        }
        // Stream size over file size: 250000 bytes from a file of 1000000 give 0.2500.
        const double ratio = static_cast<double>(stream.size()) / static_cast<double>(input.size());
        const double text_ratio =
            static_cast<double>(packed_count(stream)) / static_cast<double>(plain_count);
        // Both speeds are in terms of the uncompressed size, so they compare directly: a 50 MB
        // file done in 0.5 s shows 100.0 in either column.
        std::printf("| %s | %d | %zu | %.4f | %.4f | %.1f | %.1f |\n", path, level, stream.size(),
                    ratio, text_ratio, mb / best_in, mb / best_out);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "| file | level | stream bytes | ratio | packed text ratio | deflate MB/s | "
        "inflate MB/s |\n|---|---|---|---|---|---|---|\n");
    // Stops at the first file that fails, with exit code 1. Without arguments only the table's
    // heading is printed.
    for (int i = 1; i < argc; ++i) {
        if (!run(argv[i])) return 1;
    }
    return 0;
}
