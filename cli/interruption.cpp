/*
 * Turns SIGINT and SIGTERM into a flag that interrupted() polls, and lets die_of_interruption()
 * end the process by the signal that was noted.
 */
#include "cli/interruption.hpp"

#include <csignal>

#include <unistd.h>

namespace textparts::cli {

namespace {

// The type a handler may write; zero means no signal yet, and a later signal replaces an earlier
// one.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int signal_number) {
    caught_signal = signal_number;
}

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    (void)sigaction(SIGINT, &action, nullptr);
    (void)sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return caught_signal != 0;
}

void die_of_interruption() {
    // Call only once interrupted() is true: zero is no signal to raise. Should raise() return,
    // SIGINT (2) exits with 130.
    const int signal_number = caught_signal;
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace textparts::cli
