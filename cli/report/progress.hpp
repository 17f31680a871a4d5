#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace textparts::cli {

enum class ProgressMode {
    automatic,  // on a terminal, once the work has taken a second
    forced,     // --progress: always, from the start
    quiet,      // -q: never
};

void set_progress_mode(ProgressMode mode);
ProgressMode progress_mode();

// One line on standard error, the way pv and zstd show it: percentage, bytes done, speed
// and time left, rewritten in place a few times a second at most, never wider than the
// terminal.
class Progress {
  public:
    // A `total` of -1 is unknown: then only bytes and speed show. A job that reads the same
    // `total` bytes in `passes` (a count, then the split) is one job: its percentage and
    // time left are of all the passes, its bytes those of the pass under way. The line
    // fits the terminal's width, the label shortened in the middle where it must be.
    Progress(std::string_view label, std::int64_t total, int passes = 1);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void advance(std::int64_t bytes) { reach(done_ + bytes); }
    // Where the work has got to, when another thread does it; also redraws a line that is due.
    void reach(std::int64_t done);

  private:
    void draw(std::chrono::steady_clock::time_point now);

    std::string label_;
    std::int64_t total_;
    std::int64_t passes_;
    std::int64_t done_ = 0;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

// Moves a progress line on from a thread of its own, a few times a second, to where
// `position` says the work has got: for work that goes on in other threads, while the
// caller's thread may be waiting for them. The line is left to it alone meanwhile.
class ProgressTicker {
  public:
    ProgressTicker(Progress& progress, std::function<std::int64_t()> position);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread thread_;
};

// Wipes the progress line, if one shows, so that a message starts on a clean line.
void clear_progress_line();

}  // namespace textparts::cli
