/*
 * Sends messages to standard error and words the values they show. tell() and complain_about() go
 * through complain(), which drops the text, keeps it for a living ComplaintsKept, or has
 * say_line() write it. The two scope classes switch this by setting shared state and putting the
 * former state back.
 */
#include "cli/report/messages.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "cli/report/progress.hpp"

namespace textparts::cli {

namespace {

bool quiet_mode = false;
bool unsaid = false;
// Where complaints are kept, if they are; the threads of a job may complain at once.
std::vector<std::string>* kept = nullptr;
// Guards both the pointer and the vector it points to.
std::mutex kept_lock;

void say_line(std::string_view text) {
    // Otherwise the message would start in the middle of a progress line.
    clear_progress_line();
    std::string line = "tparts: ";
    line.append(text);
    line.push_back('\n');
    // One write per message, so lines from parallel runs don't interleave.
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
    (void)std::fflush(stderr);
}

}  // namespace

void set_quiet(bool quiet) {
    quiet_mode = quiet;
}

// Remembers the former value, so that an inner scope's end doesn't let an outer one's complaints
// out.
ComplaintsUnsaid::ComplaintsUnsaid() : was_unsaid_(std::exchange(unsaid, true)) {}

ComplaintsUnsaid::~ComplaintsUnsaid() {
    unsaid = was_unsaid_;
}

ComplaintsKept::ComplaintsKept() {
    const std::lock_guard lock(kept_lock);
    // The innermost keeper gets the complaints; the one before it takes over again when this one
    // ends, so they must end in reverse order.
    was_keeping_ = std::exchange(kept, &lines_);
}

ComplaintsKept::~ComplaintsKept() {
    const std::lock_guard lock(kept_lock);
    kept = was_keeping_;
}

void ComplaintsKept::say() {
    std::vector<std::string> lines;
    {
        const std::lock_guard lock(kept_lock);
        // Emptied under the lock and written after it, so other threads needn't wait for the
        // output. A second say() doesn't repeat these lines.
        lines.swap(lines_);
    }
    for (const std::string& line : lines) say_line(line);
}

void complain(std::string_view text) {
    // Looked at first: an unsaid complaint isn't kept either.
    if (unsaid) return;
    {
        const std::lock_guard lock(kept_lock);
        if (kept != nullptr) {
            kept->emplace_back(text);
            return;
        }
    }
    say_line(text);
}

void tell(std::string_view text) {
    // News passes through complain(), so it too can be kept or dropped.
    if (!quiet_mode) complain(text);
}

void complain_about(std::string_view path, std::string_view reason) {
    std::string text(path);
    text.append(": ");
    text.append(reason);
    complain(text);
}

std::string system_error_text(int error_number) {
    return std::strerror(error_number);
}

std::string describe_byte(int byte) {
    if (byte < 0) return "the end of the text";
    std::array<char, 16> text{};
    // The space is left out, since ' ' is hard to make out: it shows as 0x20.
    if (byte > 0x20 && byte < 0x7F) {
        (void)std::snprintf(text.data(), text.size(), "'%c'", byte);
    } else {
        (void)std::snprintf(text.data(), text.size(), "0x%02X", static_cast<unsigned>(byte));
    }
    return text.data();
}

std::string counted(std::int64_t count, std::string_view noun) {
    // Zero takes the plural: "0 parts".
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string shown_set_code(std::string_view code) {
    std::string shown;
    for (const char c : code) {
        // As a signed char, 0xA1 would be negative and print with leading FFs instead of as \xA1.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped as \x5C, so that one in the output always begins an escape.
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            shown.push_back(c);
            continue;
        }
        std::array<char, 8> escaped{};
        (void)std::snprintf(escaped.data(), escaped.size(), "\\x%02X", static_cast<unsigned>(byte));
        shown += escaped.data();
    }
    return shown;
}

}  // namespace textparts::cli
