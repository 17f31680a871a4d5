/*
 * Wraps one C stream in a movable owner that remembers its failures. Opening goes through the
 * native layer and gives a File without a stream when it fails; the other methods then answer
 * false, zero, -1 or an empty identity instead of touching the stream. A failed read or write sets
 * a flag that later calls leave set, so a run of writes can be checked once, through the result of
 * close().
 */
#include "platform/file.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/native.hpp"

namespace textparts::platform {

File::~File() {
    if (stream_ != nullptr) (void)std::fclose(stream_);
}

// Takes the stream and leaves null behind, so that only one of the two destructors closes it.
File::File(File&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      mode_(other.mode_),
      identity_(other.identity_),
      write_failed_(other.write_failed_),
      read_failed_(other.read_failed_),
      text_ended_(other.text_ended_) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-assignment would close the very stream it has to keep.
    if (this != &other) {
        if (stream_ != nullptr) (void)std::fclose(stream_);
        stream_ = std::exchange(other.stream_, nullptr);
        mode_ = other.mode_;
        identity_ = other.identity_;
        write_failed_ = other.write_failed_;
        read_failed_ = other.read_failed_;
        text_ended_ = other.text_ended_;
    }
    return *this;
}

File File::open(std::string_view path, OpenMode mode) {
    FileIdentity identity;
    std::FILE* stream = native::open(native::path(path), mode, identity);
    if (stream == nullptr) return {};
    // Reads and writes come in whole chunks already; a stream buffer would only split them.
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
    return File(stream, mode, identity);
}

File File::create_plain(std::string_view path, OpenMode mode) {
    std::FILE* stream = native::create_plain(native::path(path), mode);
    if (stream == nullptr) return {};
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
    return File(stream, mode, {});
}

bool File::is_regular() const {
    return stream_ != nullptr && native::is_regular(stream_);
}

// Seeks to the end and back, so the position is at the start afterwards, wherever it was before;
// -1 without a stream or when a seek fails.
std::int64_t File::measure_size() {
    if (stream_ == nullptr || !native::seek_end(stream_)) return -1;
    const std::int64_t size = native::tell(stream_);
    if (!native::seek_start(stream_)) return -1;
    return size;
}

std::int64_t File::position() {
    return stream_ == nullptr ? -1 : native::tell(stream_);
}

FileIdentity File::identity() {
    if (stream_ == nullptr) return {};
    // A file from create_plain() begins without an identity, so it is asked for here and kept once
    // known.
    if (!identity_.known) identity_ = native::identity(stream_);
    return identity_;
}

std::size_t File::read(void* buffer, std::size_t count) {
    if (stream_ == nullptr || count == 0) return 0;
    std::size_t got = 0;
    if (mode_ == OpenMode::read_text) {
        got = native::read_text(stream_, static_cast<char*>(buffer), count, text_ended_);
    } else {
        got = std::fread(buffer, 1, count, stream_);
    }
    // Past the end of a file later reads and position queries must still work; a read
    // error is left in place so that it shows on every later read.
    if (got < count && std::ferror(stream_) != 0) read_failed_ = true;
    if (got < count && std::feof(stream_) != 0 && !read_failed_) std::clearerr(stream_);
    return got;
}

bool File::write(const void* data, std::size_t count) {
    if (stream_ == nullptr) return false;
    // An empty write still reports an earlier failure.
    if (count == 0) return !write_failed_;
    const bool written = mode_ == OpenMode::write_text
                             ? native::write_text(stream_, static_cast<const char*>(data), count)
                             : std::fwrite(data, 1, count, stream_) == count;
    if (!written) write_failed_ = true;
    return written;
}

bool File::close() {
    if (stream_ == nullptr) return false;
    // Errors are collected before fclose, after which the stream can't be asked; the exchange
    // makes a second close() return false instead of closing twice.
    const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const bool closed = std::fclose(std::exchange(stream_, nullptr)) == 0;
    return flushed && closed && !write_failed_;
}

bool same_file(std::string_view a, std::string_view b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(native::path(a), native::path(b), error);
    // A comparison that fails, as when neither file exists, counts as different.
    return !error && same;
}

FileIdentity identity_of(std::string_view path) {
    return native::identity_of(native::path(path));
}

bool names_a_device(std::string_view file_name) {
    return native::names_a_device(file_name);
}

}  // namespace textparts::platform
