/*
 * Parses lines and decimal integers from the characters between next_ and end_, which peek()
 * refills from the file, if there is one, once they run out. Both reads look with peek() and
 * consume with skip(), so the character that stops a number stays for the next read. They share
 * failed_ and ended_, and either one makes a later read fail at once.
 */
#include "settings/ini_reader.hpp"

#include <limits>

namespace textparts {

namespace {

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool IniReader::refill() {
    if (file_ == nullptr) return false;
    const std::size_t got = file_->read(buffer_.data(), buffer_.size());
    next_ = buffer_.data();
    end_ = next_ + got;
    return got > 0;
}

int IniReader::peek() {
    if (next_ == end_ && !refill()) return -1;
    // The unsigned cast keeps byte 0xFF at 255, distinct from the -1 for the end.
    return static_cast<unsigned char>(*next_);
}

void IniReader::read_line(char* field, int limit) {
    int stored = 0;
    if (failed_ || ended_) {
        failed_ = true;
    } else {
        for (;;) {
            const int c = peek();
            if (c < 0) {
                ended_ = true;
                // A last line without a newline still counts; only an end before any character
                // fails.
                if (stored == 0) failed_ = true;
                break;
            }
            if (c == '\n') {
                skip();
                break;
            }
            // Tested after the newline, so a limit of 6 accepts five characters and their newline.
            if (stored == limit - 1) {
                failed_ = true;
                break;
            }
            field[stored++] = static_cast<char>(c);
            skip();
        }
    }
    field[stored] = '\0';
}

void IniReader::read_int(std::int32_t& value) {
    if (failed_ || ended_) {
        failed_ = true;
        return;
    }
    int c = peek();
    while (is_space(c)) {
        skip();
        c = peek();
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        skip();
        c = peek();
    }
    // Capped just past the 32-bit range, so a long run of digits can't overflow.
    std::int64_t magnitude = 0;
    bool any_digit = false;
    bool too_large = false;
    while (c >= '0' && c <= '9') {
        any_digit = true;
        magnitude = magnitude * 10 + (c - '0');
        // 2147483648 passes here because -2147483648 is valid; the sign decides below.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            too_large = true;
            magnitude = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        }
        skip();
        c = peek();
    }
    // A number ending the text is still stored, but the next read fails.
    if (c < 0) ended_ = true;
    const std::int64_t number = negative ? -magnitude : magnitude;
    if (!any_digit || too_large || number > std::numeric_limits<std::int32_t>::max()) {
        failed_ = true;
        return;
    }
    value = static_cast<std::int32_t>(number);
}

}  // namespace textparts
