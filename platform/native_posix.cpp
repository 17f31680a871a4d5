// The Linux stand-in for the Windows behaviour the program expects: backslash paths become
// slash paths at the moment a file is opened, and text mode is done here, as the Windows C
// runtime does it, on top of binary streams.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/native.hpp"

namespace textparts::platform::native {

namespace {

constexpr char kEndOfText = 0x1A;

// Drops every CR that stands directly before an LF in [begin, end), and stops at 0x1A. A CR
// at the very end looks at the next byte of the stream. Returns the new end.
char* translate_read(std::FILE* stream, char* begin, char* end, bool& ended) {
    char* out = begin;
    for (char* in = begin; in < end; ++in) {
        const char c = *in;
        if (c == kEndOfText) {
            ended = true;
            // The 0x1A and what follows stay unread, as far as this stream can tell.
            break;
        }
        if (c == '\r') {
            if (in + 1 < end) {
                if (in[1] == '\n') continue;
            } else {
                const int next = std::getc(stream);
                if (next == '\n') {
                    *out++ = '\n';
                    continue;
                }
                if (next != EOF) (void)std::ungetc(next, stream);
            }
        }
        *out++ = c;
    }
    return out;
}

// The first CR or 0x1A in [begin, end), or `end`: the one pass that decides whether a chunk
// read in text mode needs translating at all.
char* find_cr_or_end_of_text(char* begin, char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i end_of_text = _mm_set1_epi8(kEndOfText);
    const auto special = [&](__m128i chars) {
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chars, cr), _mm_cmpeq_epi8(chars, end_of_text)));
    };
    // Part files and packed text hold no byte below 0x1B but CR and LF, so a block whose
    // least byte is above 0x1A is passed over with one compare.
    const __m128i above = _mm_set1_epi8(kEndOfText + 1);
    for (; end - begin >= 64; begin += 64) {
        __m128i chars[4];
        for (std::ptrdiff_t i = 0; i < 4; ++i) {
            chars[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + 16 * i));
        }
        const __m128i least =
            _mm_min_epu8(_mm_min_epu8(chars[0], chars[1]), _mm_min_epu8(chars[2], chars[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, above), least)) == 0xFFFF) {
            continue;
        }
        for (std::ptrdiff_t i = 0; i < 4; ++i) {
            if (const int found = special(chars[i]); found != 0) {
                return begin + 16 * i + __builtin_ctz(static_cast<unsigned>(found));
            }
        }
    }
    for (; end - begin >= 16; begin += 16) {
        const int found = special(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin)));
        if (found != 0) return begin + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (begin < end && *begin != '\r' && *begin != kEndOfText) ++begin;
    return begin;
}

}  // namespace

std::string path(std::string_view program_path) {
    std::string native(program_path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

namespace {

FileIdentity identity_from(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

// Opening a FIFO for reading would wait for a writer, so the file is opened without
// waiting, refused unless it is a plain file, and only then read as usual.
std::FILE* open_for_reading(const std::string& native_path, FileIdentity& identity) {
    const int fd = ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    const int flags = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    std::FILE* stream =
        flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "rb");
    if (stream == nullptr) {
        (void)::close(fd);
        return nullptr;
    }
    identity = identity_from(info);
    return stream;
}

}  // namespace

std::FILE* open(const std::string& native_path, OpenMode mode, FileIdentity& identity) {
    const bool reading = mode == OpenMode::read_binary || mode == OpenMode::read_text;
    return reading ? open_for_reading(native_path, identity)
                   : std::fopen(native_path.c_str(), "wb");
}

bool is_regular(std::FILE* stream) {
    struct stat info {};
    return ::fstat(::fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

FileIdentity identity(std::FILE* stream) {
    struct stat info {};
    return ::fstat(::fileno(stream), &info) == 0 ? identity_from(info) : FileIdentity{};
}

FileIdentity identity_of(const std::string& native_path) {
    struct stat info {};
    return ::stat(native_path.c_str(), &info) == 0 ? identity_from(info) : FileIdentity{};
}

// Device names are a Windows matter; here every name is a file.
bool names_a_device(std::string_view /*file_name*/) {
    return false;
}

bool seek_end(std::FILE* stream) {
    return ::fseeko(stream, 0, SEEK_END) == 0;
}
bool seek_start(std::FILE* stream) {
    return ::fseeko(stream, 0, SEEK_SET) == 0;
}
std::int64_t tell(std::FILE* stream) {
    return static_cast<std::int64_t>(::ftello(stream));
}

std::size_t read_text(std::FILE* stream, char* buffer, std::size_t count, bool& ended) {
    std::size_t delivered = 0;
    // Dropped CRs leave room, so read on until the request is met, as Windows does.
    while (delivered < count && !ended) {
        char* begin = buffer + delivered;
        const std::size_t got = std::fread(begin, 1, count - delivered, stream);
        if (got == 0) break;
        char* end = begin + got;
        char* special = find_cr_or_end_of_text(begin, end);
        if (special != end) end = translate_read(stream, special, end, ended);
        delivered += static_cast<std::size_t>(end - begin);
    }
    return delivered;
}

bool write_text(std::FILE* stream, const char* data, std::size_t count) {
    const char* end = data + count;
    while (data < end) {
        const auto* lf =
            static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
        const char* stop = lf == nullptr ? end : lf;
        const auto length = static_cast<std::size_t>(stop - data);
        if (std::fwrite(data, 1, length, stream) != length) return false;
        if (lf == nullptr) break;
        if (std::fwrite("\r\n", 1, 2, stream) != 2) return false;
        data = lf + 1;
    }
    return true;
}

}  // namespace textparts::platform::native
