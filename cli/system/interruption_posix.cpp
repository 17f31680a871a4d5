#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <utility>

#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

extern "C" void note_signal(int signal_number) {
    note_interruption(signal_number);
}

// The signals that stop a job the way any failure does, so that it cleans up: a closed
// terminal (SIGHUP) stops it as Ctrl-C does.
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    for (const int signal_number : kInterruptions) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        (void)sigaction(signal_number, &action, nullptr);
    }
    // A write into a closed pipe then fails with EPIPE, told and cleaned up as any failed
    // write, instead of ending the process with its temporary files left behind.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // A write beyond a file-size limit (ulimit -f) then fails as on a full disk, so the join
    // removes its temporary file instead of being ended with it left behind.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

std::thread start_uninterrupted_thread(std::function<void()> work) {
    // A new thread starts with the mask of the one that makes it.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    (void)pthread_sigmask(SIG_BLOCK, &all, &previous);
    struct Restore {
        const sigset_t& mask;
        ~Restore() { (void)pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread(std::move(work));
}

void hold_back_interruptions(bool hold) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : kInterruptions) sigaddset(&signals, signal_number);
    (void)pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

void die_of_interruption() {
    const int signal_number = interruption_cause();
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace textparts::cli
