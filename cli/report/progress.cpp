#include "cli/report/progress.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

ProgressMode mode = ProgressMode::automatic;
std::size_t line_shown = 0;  // characters of the progress line on the screen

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

Progress::Progress(std::string label, std::int64_t total)
    : label_(std::move(label)),
      total_(total),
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
    std::string line = "tparts: " + label_ + "  ";
    if (total_ > 0) {
        const double fraction = static_cast<double>(done_) / static_cast<double>(total_);
        std::array<char, 16> percent{};
        (void)std::snprintf(percent.data(), percent.size(), "%3.0f%%", 100 * fraction);
        line += std::string(percent.data()) + "  " + amount(static_cast<double>(done_)) + " of " +
                amount(static_cast<double>(total_));
    } else {
        line += amount(static_cast<double>(done_));
    }
    line += "  " + amount(speed) + "/s";
    if (total_ > 0 && speed > 0) {
        line += "  " + duration(static_cast<double>(total_ - done_) / speed) + " left";
    }
    const std::size_t width = line.size();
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
