/*
 * Makes one gzip member with zlib's deflate. start() checks its arguments, sets up zlib and hands
 * it the header; compress(), end_block() and finish() then share the loop in deflate_into() and
 * differ in the flush value they pass. When a call answers flush, the caller empties the buffer
 * and repeats the same call, so zlib sees the same flush value until its output is out. failed_
 * and finished_ are never reset, so a writer makes at most one stream.
 */
#include "compress/gzip_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace textparts {

// The settings header writes the value out without zlib.h; the build stops here if the two ever
// differ.
static_assert(gzip::kStrategy == Z_DEFAULT_STRATEGY);

struct GzipWriter::Stream {
    z_stream z{};
    gz_header header{};
};

GzipWriter::GzipWriter() : stream_(std::make_unique<Stream>()) {}

GzipWriter::~GzipWriter() {
    if (started_) (void)deflateEnd(&stream_->z);
}

GzipWriter::Start GzipWriter::start(std::string_view name, std::uint32_t mtime, int level) {
    if (started_ || failed_) {
        failed_ = true;
        return Start::bad_name;
    }
    if (level < gzip::kLowestLevel || level > gzip::kHighestLevel) {
        failed_ = true;
        return Start::bad_level;
    }
    // zlib reads the name up to its first NUL, so one inside would cut it short. The longest name,
    // 1023 bytes, and its terminator just fill name_.
    if (name.size() > gzip::kMaxHeaderName || name.find('\0') != std::string_view::npos) {
        failed_ = true;
        return Start::bad_name;
    }
    std::memcpy(name_.data(), name.data(), name.size());
    name_[name.size()] = '\0';

    z_stream& z = stream_->z;
    z.zalloc = gzip::counted_zalloc;
    z.zfree = gzip::counted_zfree;
    z.opaque = &count_;
    if (deflateInit2(&z, level, Z_DEFLATED, gzip::kWindowBits, gzip::kMemLevel, gzip::kStrategy) !=
        Z_OK) {
        failed_ = true;
        return Start::out_of_memory;
    }
    // Set before deflateSetHeader, so that the destructor frees zlib's state even when that call
    // fails.
    started_ = true;
    gz_header& header = stream_->header;
    header.time = mtime;
    header.os = gzip::kOperatingSystem;
    // zlib reads the name when it writes the header, at the first deflate call.
    header.name = name.empty() ? Z_NULL : reinterpret_cast<Bytef*>(name_.data());
    if (deflateSetHeader(&z, &header) != Z_OK) {
        failed_ = true;
        return Start::out_of_memory;
    }
    return Start::ok;
}

GzipWriter::Step GzipWriter::deflate_into(const std::uint8_t*& in, const std::uint8_t* end,
                                          OutBuffer& out, int flush) {
    z_stream& z = stream_->z;
    for (;;) {
        // A full buffer goes back to the caller before zlib is called again, so deflate always has
        // room to write.
        if (out.room() == 0) return Step::flush;
        const auto left = static_cast<std::size_t>(end - in);
        z.next_in = const_cast<Bytef*>(in);  // zlib's interface; it never writes there
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        z.next_out = out.data.data() + out.held;
        z.avail_out = static_cast<uInt>(out.room());
        const int result = deflate(&z, flush);
        const auto produced = static_cast<std::int32_t>(out.room() - static_cast<int>(z.avail_out));
        bytes_in_ += static_cast<std::uint64_t>(z.next_in - in);
        bytes_out_ += static_cast<std::uint64_t>(produced);
        in = z.next_in;
        out.held += produced;
        if (result == Z_STREAM_END) {
            finished_ = true;
            return Step::done;
        }
        // Z_BUF_ERROR is no progress; with room in `out` only Z_NO_FLUSH may see it, when
        // the piece is all taken.
        const bool stuck = result == Z_BUF_ERROR && out.room() > 0 && flush != Z_NO_FLUSH;
        if ((result != Z_OK && result != Z_BUF_ERROR) || stuck) {
            failed_ = true;
            return Step::failed;
        }
        // Taking the whole piece is not enough: if the buffer is full, zlib may have more to
        // write, and the next round answers flush first.
        if (flush == Z_NO_FLUSH && in == end && out.room() > 0) return Step::need_input;
        // zlib has said all of the block when it leaves room.
        if (flush == Z_BLOCK && out.room() > 0) return Step::need_input;
    }
}

GzipWriter::Step GzipWriter::compress(const std::uint8_t*& in, const std::uint8_t* end,
                                      OutBuffer& out) {
    if (!started_ || failed_ || finished_) return Step::failed;
    // An empty piece never reaches zlib. Output zlib still holds from earlier pieces is not lost;
    // it comes out with a later call.
    if (in == end) return Step::need_input;
    return deflate_into(in, end, out, Z_NO_FLUSH);
}

GzipWriter::Step GzipWriter::end_block(OutBuffer& out) {
    if (!started_ || failed_ || finished_) return Step::failed;
    // Two null pointers make an empty range, so zlib gets no new input and only works off what it
    // holds.
    const std::uint8_t* none = nullptr;
    return deflate_into(none, none, out, Z_BLOCK);
}

GzipWriter::Step GzipWriter::finish(OutBuffer& out) {
    // Tested first, so that a repeated finish() answers done again and does not call deflate on an
    // ended stream.
    if (finished_) return Step::done;
    if (!started_ || failed_) return Step::failed;
    const std::uint8_t* none = nullptr;
    return deflate_into(none, none, out, Z_FINISH);
}

}  // namespace textparts
