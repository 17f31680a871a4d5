/*
 * Builds small gzip streams in memory with GzipWriter and saves them as seed files. Each stream is
 * driven from a string through the writer and one output buffer into a sink that appends to
 * another string. The seeds then put one byte or three in front of a stream or of plain text, and
 * some double the stream, cut its end or add to it.
 */
#include "tests/fuzz/gzip_reader_seeds.hpp"

#include <memory>
#include <string>
#include <vector>

#include "common/core_driving.hpp"
#include "compress/gzip_writer_driver.hpp"
#include "tests/support/files.hpp"

namespace textparts::fuzz {

namespace {

struct Kept {
    std::string* bytes;
    // Sets held back to 0 once the bytes are copied, which marks the buffer as free for the next
    // round.
    bool write(OutBuffer& out) {
        bytes->append(reinterpret_cast<const char*>(out.data.data()),
                      static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
};

std::string gzip(const std::string& input, const std::string& name) {
    std::string stream;
    const auto out = std::make_unique<OutBuffer>();
    GzipWriter writer;
    (void)writer.start(name, 1700000000);
    // The sink only points at stream, so stream must outlive the driver.
    Kept sink{&stream};
    GzipWriterDriver<Kept> driver(writer, *out, sink);
    PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 4096);
    (void)driver.drive(source);
    return stream;
}

}  // namespace

void write_gzip_reader_seeds(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    const std::string text = "hello, hello, hello world\n";
    const std::string stream = gzip(text, "hello.txt");
    // The first byte: even for a stream as it is (pieces from its bits), odd for the writer.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"stream", std::string(1, '\x10') + stream},
        {"stream_in_bytes", std::string(1, '\x00') + stream},
        {"no_name", std::string(1, '\x06') + gzip(std::string(300, 'a'), "")},
        {"two_members", std::string(1, '\x08') + stream + stream},
        {"cut", std::string(1, '\x0a') + stream.substr(0, stream.size() - 3)},
        {"trailing", std::string(1, '\x0c') + stream + "x"},
        {"to_compress", std::string("\x01\x00\x00", 3) + text},
        {"to_compress_and_change", std::string("\x03\x03\x40", 3) + text},
    };
    for (const auto& [name, bytes] : seeds) test::write_file(directory / name, bytes);
}

}  // namespace textparts::fuzz
