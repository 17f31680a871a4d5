#include "cli/system/interruption.hpp"

#include <atomic>

namespace textparts::cli {

namespace {

// Lock-free, so a signal handler (or Windows' console thread) may set it.
std::atomic<int> cause{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void note_interruption(int new_cause) {
    cause.store(new_cause);
}

int interruption_cause() {
    return cause.load();
}

bool interrupted() {
    return interruption_cause() != 0;
}

}  // namespace textparts::cli
