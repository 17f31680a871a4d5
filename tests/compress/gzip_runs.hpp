#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.hpp"
#include "compress/gzip_faults.hpp"
#include "compress/gzip_reader_driver.hpp"
#include "compress/gzip_settings.hpp"
#include "compress/gzip_writer_driver.hpp"

namespace textparts::test {

// A sink that keeps every byte and the size of every write.
struct RecordedWrites {
    std::string* bytes;
    std::vector<std::size_t>* writes;
    bool write(OutBuffer& out);
};

struct GzipOptions {
    std::string_view name;
    std::uint32_t mtime = 0;
    int level = gzip::kDefaultLevel;
};

// A writer's run through its driver, every write recorded.
struct Gzipped {
    std::string stream;
    std::vector<std::size_t> writes;
    GzipWriterDriver<RecordedWrites>::End end{};
    std::int64_t allocations = 0;
};
// `input` in the pieces given, or in one piece.
Gzipped gzip_bytes(std::string_view input, const GzipOptions& options,
                   const std::vector<std::size_t>& pieces = {});

// A reader's run through its driver, every write recorded.
struct Gunzipped {
    std::string bytes;
    std::vector<std::size_t> writes;
    GzipReaderDriver<RecordedWrites>::End end{};
    GzipFault fault = GzipFault::none;
    std::string name;  // unchecked
    std::uint32_t mtime = 0;
    std::int64_t allocations = 0;
};
Gunzipped gunzip_bytes(std::string_view stream, const std::vector<std::size_t>& pieces = {});

// Pieces of `piece` bytes to cover `length`.
std::vector<std::size_t> even_pieces(std::size_t length, std::size_t piece);
// Pieces of random lengths from 1 to `longest`, enough to cover `length` bytes.
std::vector<std::size_t> random_pieces(std::size_t length, std::size_t longest, std::uint64_t seed);

// Made-up inputs from testdata/.
std::string random_bytes(std::size_t length, std::uint64_t seed);
std::string prose(std::size_t length, std::uint64_t seed);

}  // namespace textparts::test
