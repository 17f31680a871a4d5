/*
 * Turns the pieces of one gzip member back into bytes by running zlib's inflate over them into the
 * caller's buffer. phase_ steers inflate() and finish(): decoding goes on in header_and_data, and
 * once zlib has accepted the trailer, after_end() judges whatever bytes still come. Faults go
 * through fail(), which makes damaged final, so the first fault is the one kept. finish() turns
 * the phase left after the last piece into the verdict.
 */
#include "compress/gzip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace textparts {

namespace {

constexpr std::uint8_t kMagic1 = 0x1F;
constexpr std::uint8_t kMagic2 = 0x8B;

}  // namespace

struct GzipReader::Stream {
    z_stream z{};
    gz_header header{};
};

GzipReader::GzipReader() : stream_(std::make_unique<Stream>()) {}

GzipReader::~GzipReader() {
    // inflateEnd is due only when inflateInit2 succeeded, which is what started_ records.
    if (started_) (void)inflateEnd(&stream_->z);
}

GzipReader::Step GzipReader::fail(GzipFault fault) {
    phase_ = Phase::damaged;
    fault_ = fault;
    return Step::damaged;
}

// zlib says which check failed only in its message; these two are fixed in its inflate.c.
GzipFault GzipReader::data_error() const {
    // Until the header is complete, a data error can only concern the header, whatever zlib's
    // message says.
    if (!header_complete()) return GzipFault::bad_header;
    const char* message = stream_->z.msg;
    if (message != nullptr && std::strcmp(message, "incorrect data check") == 0) {
        return GzipFault::bad_crc;
    }
    if (message != nullptr && std::strcmp(message, "incorrect length check") == 0) {
        return GzipFault::bad_length;
    }
    return GzipFault::bad_data;
}

// After the trailer: a second member's magic is told apart from other bytes, which takes
// two bytes, perhaps from two pieces.
GzipReader::Step GzipReader::after_end(const std::uint8_t*& in, const std::uint8_t* end) {
    if (in == end) return Step::done;
    // 0x1F as the last byte of a piece settles nothing yet, so the phase remembers it. If the next
    // piece starts with 0x8B the fault is second_member, otherwise trailing_bytes; if no piece
    // follows, finish() settles it.
    if (phase_ == Phase::ended) {
        if (*in != kMagic1) return fail(GzipFault::trailing_bytes);
        phase_ = Phase::maybe_member;
        ++in;
        if (in == end) return Step::done;
    }
    return fail(*in == kMagic2 ? GzipFault::second_member : GzipFault::trailing_bytes);
}

GzipReader::Step GzipReader::inflate(const std::uint8_t*& in, const std::uint8_t* end,
                                     OutBuffer& out) {
    if (phase_ == Phase::damaged) return Step::damaged;
    if (phase_ != Phase::header_and_data) return after_end(in, end);
    z_stream& z = stream_->z;
    if (!started_) {
        z.zalloc = gzip::counted_zalloc;
        z.zfree = gzip::counted_zfree;
        z.opaque = &count_;
        if (inflateInit2(&z, gzip::kWindowBits) != Z_OK) return fail(GzipFault::out_of_memory);
        started_ = true;
        gz_header& header = stream_->header;
        // zlib writes the name straight into name_ during later inflate calls and stops at
        // name_max, so the array must live as long as the stream.
        header.name = reinterpret_cast<Bytef*>(name_.data());
        header.name_max = static_cast<uInt>(name_.size());
        if (inflateGetHeader(&z, &header) != Z_OK) return fail(GzipFault::out_of_memory);
    }
    for (;;) {
        // Also reached when the last round filled the buffer: zlib may hold more output, so the
        // caller must empty it and call again, even with no input left.
        if (out.room() == 0) return Step::flush;
        const auto left = static_cast<std::size_t>(end - in);
        z.next_in = const_cast<Bytef*>(in);  // zlib's interface; it never writes there
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        z.next_out = out.data.data() + out.held;
        z.avail_out = static_cast<uInt>(out.room());
        const int result = ::inflate(&z, Z_NO_FLUSH);
        // held has not moved yet, so room() is still what zlib was offered: 100 offered and 30
        // left means 70 produced.
        const auto produced = static_cast<std::int32_t>(out.room() - static_cast<int>(z.avail_out));
        bytes_in_ += static_cast<std::uint64_t>(z.next_in - in);
        bytes_out_ += static_cast<std::uint64_t>(produced);
        const bool progress = z.next_in != in || produced > 0;
        in = z.next_in;
        out.held += produced;
        // Checked once, and before the result is looked at, so a name that is too long wins over a
        // data fault met in the same call. With 1025 slots, a 1024-byte name still has its NUL and
        // fails on length; a longer one has no NUL.
        if (!name_checked_ && header_complete()) {
            name_checked_ = true;
            const void* nul = std::memchr(name_.data(), '\0', name_.size());
            if (nul == nullptr || std::strlen(name_.data()) > gzip::kMaxHeaderName) {
                return fail(GzipFault::name_too_long);
            }
        }
        if (result == Z_STREAM_END) {
            phase_ = Phase::ended;
            return after_end(in, end);
        }
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT) return fail(data_error());
        if (result == Z_MEM_ERROR) return fail(GzipFault::out_of_memory);
        if (result != Z_OK && result != Z_BUF_ERROR) return fail(GzipFault::bad_data);
        if (in == end && out.room() > 0) return Step::need_input;
        // Input is left and there is room, yet nothing moved: another round would do the same for
        // ever.
        if (!progress && out.room() > 0) return fail(GzipFault::bad_data);
    }
}

GzipReader::Step GzipReader::finish() {
    switch (phase_) {
        case Phase::header_and_data:
            return fail(GzipFault::truncated);
        case Phase::maybe_member:
            return fail(GzipFault::trailing_bytes);
        case Phase::ended:
            return Step::done;
        case Phase::damaged:
            return Step::damaged;
    }
    return Step::damaged;
}

bool GzipReader::header_complete() const {
    return started_ && stream_->header.done == 1;
}

std::uint32_t GzipReader::mtime() const {
    return header_complete() ? static_cast<std::uint32_t>(stream_->header.time) : 0;
}

std::string_view GzipReader::unchecked_name() const {
    // After name_too_long the array may hold no NUL, and strlen would run past its end.
    if (!header_complete() || fault_ == GzipFault::name_too_long) return {};
    return {name_.data(), std::strlen(name_.data())};
}

std::optional<std::string_view> GzipReader::usable_name(NameRules rules) const {
    const std::string_view name = unchecked_name();
    if (name.empty() || check_file_name(name, rules).fault != FileNameFault::none) {
        return std::nullopt;
    }
    return name;
}

}  // namespace textparts
