#include "tests/fuzz/reference_decode.hpp"

#include <algorithm>

namespace textparts::fuzz {

namespace {

std::int64_t value(char c) {
    return static_cast<std::int64_t>(static_cast<std::int8_t>(c)) - 48;
}

// The low eight bits of v / 256^n, the division truncating toward zero.
char byte(std::int64_t v, int n) {
    return static_cast<char>(static_cast<std::uint8_t>((v / (std::int64_t{1} << (8 * n))) & 255));
}

constexpr std::int64_t kBufferSize = 200000;

// Where the output buffer is written, record by record.
class OutputBuffer {
  public:
    explicit OutputBuffer(std::vector<std::int64_t>& writes) : writes_(writes) {}

    // `count` bytes, after a write when more than `held_at_most` are held.
    void gather(std::int64_t held_at_most, std::int64_t count) {
        if (held_ > held_at_most) write();
        held_ += count;
    }
    // A run too long for the buffer: after a write of what is held, full buffers of the run
    // byte are written while more than `length_at_most` are left; the rest stays held, and
    // `extra` bytes behind it.
    void gather_long_run(std::int64_t length, std::int64_t length_at_most, std::int64_t extra) {
        write();
        for (; length > length_at_most; length -= kBufferSize) writes_.push_back(kBufferSize);
        held_ = length + extra;
    }
    void write() {
        if (held_ > 0) writes_.push_back(held_);
        held_ = 0;
    }

  private:
    std::vector<std::int64_t>& writes_;
    std::int64_t held_ = 0;
};

}  // namespace

ReferenceDecoded decode_reference(std::string_view text) {
    ReferenceDecoded decoded;
    OutputBuffer out(decoded.writes);
    std::size_t at = 0;
    const auto next = [&](char& c) {
        if (at == text.size()) return false;
        c = text[at++];
        return true;
    };
    // The run length behind a run mark or a final-run mark.
    const auto count = [&](std::int64_t& length) {
        std::int64_t marks = 0;
        char d = 0;
        for (;;) {
            if (!next(d)) return false;
            if (d != '}') break;
            ++marks;
        }
        length = std::max<std::int64_t>(77 * marks + (static_cast<std::uint8_t>(d) - 48), 0);
        return true;
    };
    // The held bytes are written whenever the text ends without damage.
    const auto ran_out = [&] {
        out.write();
        return decoded;
    };
    const auto ended = [&] {
        decoded.end = ReferenceDecoded::End::text_ended;
        return ran_out();
    };
    for (;;) {
        char x = 0;
        if (!next(x)) return ran_out();
        if (x == '~') return ended();
        if (x == '}') {
            std::int64_t length = 0;
            char y1 = 0;
            char y2 = 0;
            char y3 = 0;
            if (!count(length) || !next(y1) || !next(y2) || !next(y3)) return ran_out();
            const std::int64_t w = value(y1) * 4096 + value(y2) * 64 + value(y3);
            if (length < kBufferSize) {
                out.gather(kBufferSize - 2 - length, length + 1);
            } else {
                out.gather_long_run(length, kBufferSize - 1, 1);
            }
            decoded.bytes.append(static_cast<std::size_t>(length), byte(w, 1));
            decoded.bytes += byte(w, 0);
            continue;
        }
        if (x == '|') {
            std::int64_t length = 0;
            char y1 = 0;
            char y2 = 0;
            if (!count(length) || !next(y1) || !next(y2)) return ran_out();
            if (length <= kBufferSize) {
                out.gather(kBufferSize - length, length);
            } else {
                out.gather_long_run(length, kBufferSize, 0);
            }
            decoded.bytes.append(static_cast<std::size_t>(length),
                                 byte(value(y1) * 64 + value(y2), 0));
            return ended();
        }
        char x2 = 0;
        if (!next(x2)) return ran_out();
        if (x2 == '~') {
            decoded.end = ReferenceDecoded::End::damaged;
            return decoded;
        }
        char x3 = 0;
        if (!next(x3)) return ran_out();
        if (x3 == '~') {
            const std::int64_t k = value(x) * 64 + value(x2);
            out.gather(kBufferSize - 1, 1);
            decoded.bytes += byte(k % 64 + 4 * (k / 64), 0);
            return ended();
        }
        char x4 = 0;
        if (!next(x4)) return ran_out();
        if (x4 == '~') {
            const std::int64_t w = value(x) * 4096 + value(x2) * 64 + value(x3);
            out.gather(kBufferSize - 2, 2);
            decoded.bytes += byte(w, 1);
            decoded.bytes += byte(w, 0);
            return ended();
        }
        const std::int64_t v = value(x) * 262144 + value(x2) * 4096 + value(x3) * 64 + value(x4);
        out.gather(kBufferSize - 4, 3);
        decoded.bytes += byte(v, 2);
        decoded.bytes += byte(v, 1);
        decoded.bytes += byte(v, 0);
    }
}

}  // namespace textparts::fuzz
