// The gzip reader (compress/gzip_reader) on any bytes, whole and in pieces: the same verdict
// and the same bytes however the stream is cut; a stream taken whole is exactly one member
// whose trailer holds the CRC-32 (a bitwise reference) and the length of the bytes given, and
// nothing follows it; a name given out passes the file-name check. The first byte picks what
// the rest is: a stream as it is, or bytes the writer compresses and one byte of the stream
// then changed, so that the search starts from sound headers, which it could not guess.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/core_driving.hpp"
#include "compress/gzip_reader_driver.hpp"
#include "compress/gzip_writer_driver.hpp"
#include "sets/file_names.hpp"
#include "tests/fuzz/require.hpp"

namespace {

using namespace textparts;

struct Kept {
    std::string* bytes;
    bool write(OutBuffer& out) {
        bytes->append(reinterpret_cast<const char*>(out.data.data()),
                      static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }
};

// One buffer for every run (a fresh one costs more than the run under the sanitizers), emptied
// at each start: a refused stream leaves its last bytes in it.
OutBuffer& buffer() {
    static const auto out = std::make_unique<OutBuffer>();
    out->held = 0;
    return *out;
}

std::uint32_t crc32_reference(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return crc ^ 0xFFFFFFFFU;
}

std::uint32_t little_endian(std::string_view four) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8U) | static_cast<unsigned char>(four[static_cast<std::size_t>(i)]);
    }
    return value;
}

struct Read {
    GzipReaderDriver<Kept>::End end{};
    GzipFault fault = GzipFault::none;
    std::string bytes;
    std::string name;
    std::uint32_t mtime = 0;
};

Read read(std::string_view stream, std::size_t piece) {
    Read result;
    GzipReader reader;
    Kept sink{&result.bytes};
    GzipReaderDriver<Kept> driver(reader, buffer(), sink);
    PieceSource source(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), piece);
    result.end = driver.drive(source);
    result.fault = reader.fault();
    result.name = std::string(reader.unchecked_name());
    result.mtime = reader.mtime();
    const auto usable = reader.usable_name(NameRules::windows);
    TEXTPARTS_REQUIRE(
        !usable || check_file_name(*usable, NameRules::windows).fault == FileNameFault::none,
        "a header name given out that the file-name check refuses");
    return result;
}

std::string compressed_and_changed(std::string_view rest) {
    if (rest.size() < 3) return {};
    const auto at = static_cast<std::size_t>(static_cast<unsigned char>(rest[0]));
    const char change = rest[1];
    const std::string_view input = rest.substr(2);
    std::string stream;
    GzipWriter writer;
    if (writer.start(input.substr(0, input.size() % 7), 0) != GzipWriter::Start::ok) return {};
    Kept sink{&stream};
    GzipWriterDriver<Kept> driver(writer, buffer(), sink);
    PieceSource source(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 97);
    TEXTPARTS_REQUIRE(driver.drive(source) == GzipWriterDriver<Kept>::End::ok,
                      "the writer failed on a name without a NUL");
    const Read back = read(stream, stream.size());
    TEXTPARTS_REQUIRE(back.end == GzipReaderDriver<Kept>::End::done && back.bytes == input,
                      "the writer's own stream does not read back");
    if (change != 0)
        stream[at % stream.size()] = static_cast<char>(stream[at % stream.size()] ^ change);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string stream =
        (data[0] & 1U) != 0 ? compressed_and_changed(rest) : std::string(rest);
    const std::size_t piece = 1 + (data[0] >> 1U) % 64;

    const Read whole = read(stream, stream.size() + 1);
    const Read cut = read(stream, piece);
    TEXTPARTS_REQUIRE(whole.end == cut.end && whole.fault == cut.fault,
                      "the verdict depends on the pieces");
    TEXTPARTS_REQUIRE(whole.bytes == cut.bytes, "the bytes depend on the pieces");
    const bool done = whole.end == GzipReaderDriver<Kept>::End::done;
    TEXTPARTS_REQUIRE(done == (whole.fault == GzipFault::none), "a verdict without its fault");
    if (done) {
        TEXTPARTS_REQUIRE(stream.size() >= 18, "a whole stream shorter than header and trailer");
        const std::string_view trailer = std::string_view(stream).substr(stream.size() - 8);
        TEXTPARTS_REQUIRE(little_endian(trailer.substr(0, 4)) == crc32_reference(whole.bytes),
                          "a stream taken whose CRC-32 does not match its bytes");
        TEXTPARTS_REQUIRE(
            little_endian(trailer.substr(4)) == static_cast<std::uint32_t>(whole.bytes.size()),
            "a stream taken whose length does not match its bytes");
        TEXTPARTS_REQUIRE(whole.name.size() <= gzip::kMaxHeaderName, "a name too long taken");
    }
    return 0;
}
