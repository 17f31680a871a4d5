/*
 * Runs a whole input through the gzip writer or reader by way of its driver and returns everything
 * the run gave, so that runs cut into different pieces can be compared. Bytes go from a source
 * that follows a list of piece lengths, through the core and one heap-allocated OutBuffer, to a
 * sink that records both contents and write sizes. The remaining functions make the piece lengths
 * and the seeded inputs.
 */
#include "tests/compress/gzip_runs.hpp"

#include <algorithm>
#include <memory>

#include "testdata/sample_bytes.hpp"
#include "testdata/split_mix.hpp"

namespace textparts::test {

namespace {

// The pieces of `data` in the lengths given (the last one cut at the end), then what is left.
class ListedPieces {
  public:
    ListedPieces(std::string_view data, const std::vector<std::size_t>& lengths)
        : data_(data), lengths_(lengths) {}

    // Once the listed lengths run out the rest goes as one piece, so an empty list hands over the
    // input whole. Ten bytes with lengths 4, 4, 4 give 0-4, 4-8 and 8-10; empty data gives no
    // piece at all.
    bool next() {
        begin_ = end_;
        if (begin_ == data_.size()) return false;
        const std::size_t length = index_ < lengths_.size() ? lengths_[index_++] : data_.size();
        end_ = begin_ + std::min(length, data_.size() - begin_);
        return true;
    }
    [[nodiscard]] const std::uint8_t* begin() const { return at(begin_); }
    [[nodiscard]] const std::uint8_t* end() const { return at(end_); }
    [[nodiscard]] static bool failed() { return false; }

  private:
    [[nodiscard]] const std::uint8_t* at(std::size_t offset) const {
        return reinterpret_cast<const std::uint8_t*>(data_.data()) + offset;
    }
    std::string_view data_;
    // A reference, not a copy: the caller's vector must outlive the source.
    const std::vector<std::size_t>& lengths_;
    std::size_t index_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

bool RecordedWrites::write(OutBuffer& out) {
    bytes->append(reinterpret_cast<const char*>(out.data.data()),
                  static_cast<std::size_t>(out.held));
    writes->push_back(static_cast<std::size_t>(out.held));
    // The sink empties the buffer itself, after both records have used the count.
    out.held = 0;
    return true;
}

Gzipped gzip_bytes(std::string_view input, const GzipOptions& options,
                   const std::vector<std::size_t>& pieces) {
    Gzipped result;
    auto out = std::make_unique<OutBuffer>();
    GzipWriter writer;
    if (writer.start(options.name, options.mtime, options.level) != GzipWriter::Start::ok) {
        result.end = GzipWriterDriver<RecordedWrites>::End::writer_failed;
        return result;
    }
    RecordedWrites sink{&result.stream, &result.writes};
    GzipWriterDriver<RecordedWrites> driver(writer, *out, sink);
    ListedPieces source(input, pieces);
    result.end = driver.drive(source);
    result.allocations = writer.allocations();
    return result;
}

Gunzipped gunzip_bytes(std::string_view stream, const std::vector<std::size_t>& pieces) {
    Gunzipped result;
    auto out = std::make_unique<OutBuffer>();
    GzipReader reader;
    RecordedWrites sink{&result.bytes, &result.writes};
    GzipReaderDriver<RecordedWrites> driver(reader, *out, sink);
    ListedPieces source(stream, pieces);
    result.end = driver.drive(source);
    // Read whatever the end was, so a failed run still reports its fault and header fields.
    result.fault = reader.fault();
    result.name = std::string(reader.unchecked_name());
    result.mtime = reader.mtime();
    result.allocations = reader.allocations();
    return result;
}

// The extra piece covers the remainder: 10 bytes by 3 gives four pieces, 12 in all. `piece` must
// not be 0.
std::vector<std::size_t> even_pieces(std::size_t length, std::size_t piece) {
    return std::vector<std::size_t>(length / piece + 1, piece);
}

std::vector<std::size_t> random_pieces(std::size_t length, std::size_t longest,
                                       std::uint64_t seed) {
    testdata::SplitMix64 random(seed);
    std::vector<std::size_t> pieces;
    for (std::size_t covered = 0; covered < length;) {
        // At least 1, so the loop moves on; the sum may pass `length`, and ListedPieces cuts the
        // excess.
        const std::size_t piece = 1 + static_cast<std::size_t>(random.next() % longest);
        pieces.push_back(piece);
        covered += piece;
    }
    return pieces;
}

std::string random_bytes(std::size_t length, std::uint64_t seed) {
    std::string bytes(length, '\0');
    testdata::fill_random(reinterpret_cast<std::uint8_t*>(bytes.data()), length, seed);
    return bytes;
}

std::string prose(std::size_t length, std::uint64_t seed) {
    std::string bytes(length, '\0');
    testdata::fill_prose(reinterpret_cast<std::uint8_t*>(bytes.data()), length, seed);
    return bytes;
}

}  // namespace textparts::test
