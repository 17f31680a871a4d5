// The Linux stand-in for Windows text mode, done here as the Windows C runtime does it, on
// top of binary streams.

#include <cstring>

#include "platform/native.hpp"
#include "platform/text_scan.hpp"

namespace textparts::platform::native {

namespace {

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

}  // namespace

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
