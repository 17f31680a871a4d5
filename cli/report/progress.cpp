#include "cli/report/progress.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/terminal_width.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

ProgressMode mode = ProgressMode::automatic;
std::size_t line_shown = 0;  // columns of the progress line on the screen

std::string amount(double bytes) {
    static constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < kUnits.size()) {
        bytes /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    (void)std::snprintf(text.data(), text.size(), unit == 0 ? "%.0f %s" : "%.1f %s", bytes,
                        kUnits[unit]);
    return text.data();
}

std::string duration(double seconds) {
    const long long whole = std::llround(seconds);
    std::array<char, 32> text{};
    (void)std::snprintf(text.data(), text.size(), "%lld:%02lld", whole / 60, whole % 60);
    return text.data();
}

// The code point that starts at `text[at]`, whose bytes `length` learns; well-formed UTF-8
// is all a line holds once escape_for_terminal has been through it.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - at);
    char32_t point = length == 1 ? lead : lead & (0x3FU >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        point = (point << 6U) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
    }
    return point;
}

// Columns a character takes: two for the wide ones of East Asian scripts and the emoji,
// none for a combining mark, one for the rest.
std::size_t columns_of(char32_t point) {
    if ((point >= 0x0300 && point <= 0x036F) || (point >= 0x200B && point <= 0x200F)) return 0;
    const bool wide =
        (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
        (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
        (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
        (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x1F300 && point <= 0x1FAFF) ||
        (point >= 0x20000 && point <= 0x3FFFD);
    return wide ? 2 : 1;
}

std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        columns += columns_of(code_point_at(text, at, length));
    }
    return columns;
}

// The characters of `text` from the start that fit `columns`.
std::string_view head_within(std::string_view text, std::size_t columns) {
    std::size_t at = 0;
    for (std::size_t length = 0, taken = 0; at < text.size(); at += length) {
        taken += columns_of(code_point_at(text, at, length));
        if (taken > columns) break;
    }
    return text.substr(0, at);
}

// The characters of `text` up to its end that fit `columns`.
std::string_view tail_within(std::string_view text, std::size_t columns) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        (void)code_point_at(text, at, length);
        starts.push_back(at);
    }
    std::size_t from = text.size();
    for (std::size_t taken = 0; !starts.empty(); starts.pop_back()) {
        std::size_t length = 0;
        taken += columns_of(code_point_at(text, starts.back(), length));
        if (taken > columns) break;
        from = starts.back();
    }
    return text.substr(from);
}

// `name` in at most `columns`, its middle left out where it must be: the start and the end
// of a name tell files apart best.
std::string shortened_in_the_middle(const std::string& name, std::size_t columns) {
    if (columns_of(name) <= columns) return name;
    static constexpr std::string_view kLeftOut = "...";
    if (columns <= kLeftOut.size()) return std::string(head_within(name, columns));
    const std::size_t kept = columns - kLeftOut.size();
    return std::string(head_within(name, kept - kept / 2)) + std::string(kLeftOut) +
           std::string(tail_within(name, kept / 2));
}

// The widest line that fits: one column short of the terminal's width, since a line that
// fills the last column may move the cursor onto the next line. No limit when nothing
// tells the width.
std::size_t widest_line() {
    const int columns = system::standard_error_columns();
    if (columns <= 0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(columns - 1);
}

void put(const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    (void)std::fflush(stderr);
}

}  // namespace

void set_progress_mode(ProgressMode new_mode) {
    mode = new_mode;
}

ProgressMode progress_mode() {
    return mode;
}

void clear_progress_line() {
    if (line_shown == 0) return;
    put("\r" + std::string(line_shown, ' ') + "\r");
    line_shown = 0;
}

Progress::Progress(std::string_view label, std::int64_t total, int passes)
    : label_(escape_for_terminal(label)),
      total_(total),
      passes_(std::max(passes, 1)),
      enabled_(mode == ProgressMode::forced ||
               (mode == ProgressMode::automatic && system::standard_error_is_terminal())),
      start_(Clock::now()),
      last_draw_(start_) {}

Progress::~Progress() {
    if (shown_) clear_progress_line();
}

void Progress::reach(std::int64_t done) {
    done_ = std::max(done_, done);
    if (!enabled_) return;
    const auto now = Clock::now();
    if (!shown_ && mode == ProgressMode::automatic && now - start_ < kQuietStart) return;
    if (shown_ && now - last_draw_ < kRedrawEvery) return;
    draw(now);
}

void Progress::draw(Clock::time_point now) {
    shown_ = true;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double speed = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    // What follows the name, in the order shown, each with the rank it is given up in where
    // the line would be too wide (the highest first).
    struct Piece {
        std::string text;
        int rank;
    };
    std::vector<Piece> pieces;
    if (total_ > 0) {
        const std::int64_t whole = total_ * passes_;
        const double fraction = static_cast<double>(done_) / static_cast<double>(whole);
        std::array<char, 16> percent{};
        (void)std::snprintf(percent.data(), percent.size(), "%3.0f%%", 100 * fraction);
        pieces.push_back({percent.data(), 0});
        // Each pass reads the same bytes: its own are shown, against the file's size.
        // A pass done to its last byte is still that pass, not the next one at none.
        const std::int64_t pass =
            done_ > 0 ? std::min<std::int64_t>((done_ - 1) / total_, passes_ - 1) : 0;
        pieces.push_back({amount(static_cast<double>(done_ - pass * total_)) + " of " +
                              amount(static_cast<double>(total_)),
                          1});
        if (passes_ > 1) {
            pieces.push_back(
                {"(read " + std::to_string(pass + 1) + " of " + std::to_string(passes_) + ")", 4});
        }
        pieces.push_back({amount(speed) + "/s", 3});
        if (speed > 0) {
            pieces.push_back({duration(static_cast<double>(whole - done_) / speed) + " left", 2});
        }
    } else {
        pieces.push_back({amount(static_cast<double>(done_)), 0});
        pieces.push_back({amount(speed) + "/s", 1});
    }
    const auto after_name = [&] {
        std::string text;
        for (const Piece& piece : pieces) text += "  " + piece.text;
        return text;
    };
    const std::string start = "tparts: ";
    const std::size_t widest = widest_line();
    // The name is shortened to this before a piece is given up for it.
    constexpr std::size_t kNameKept = 12;
    const std::size_t name_columns = std::min(columns_of(label_), kNameKept);
    while (pieces.size() > 1 &&
           columns_of(start) + name_columns + columns_of(after_name()) > widest) {
        pieces.erase(
            std::max_element(pieces.begin(), pieces.end(),
                             [](const Piece& a, const Piece& b) { return a.rank < b.rank; }));
    }
    const std::string rest = after_name();
    const std::size_t around = columns_of(start) + columns_of(rest);
    std::string line =
        start + shortened_in_the_middle(label_, widest > around ? widest - around : 0) + rest;
    // A terminal too narrow even for that gets what fits.
    if (columns_of(line) > widest) line = std::string(head_within(line, widest));
    const std::size_t width = columns_of(line);
    if (width < line_shown) line += std::string(line_shown - width, ' ');
    put("\r" + line);
    line_shown = width;
}

ProgressTicker::ProgressTicker(Progress& progress, std::function<std::int64_t()> position)
    : thread_(start_uninterrupted_thread([this, &progress, position = std::move(position)] {
          std::unique_lock lock(mutex_);
          while (!stopping_.wait_for(lock, kRedrawEvery, [&] { return stop_; })) {
              progress.reach(position());
          }
          progress.reach(position());
      })) {}

ProgressTicker::~ProgressTicker() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    thread_.join();
}

}  // namespace textparts::cli
