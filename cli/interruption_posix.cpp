/*
 * Installs a handler that passes SIGINT and SIGTERM on to note_interruption(), lets a thread block
 * both for a while, and ends the process by the signal that interruption_cause() gives.
 */
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "cli/interruption.hpp"

namespace textparts::cli {

namespace {

extern "C" void note_signal(int signal_number) {
    note_interruption(signal_number);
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

// Changes the mask of the calling thread alone, though threads it starts meanwhile inherit it. A
// signal held back stays pending until a thread can take it. Calls don't nest: one `false`
// unblocks both signals however many `true` came before.
void hold_back_interruptions(bool hold) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    (void)pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

void die_of_interruption() {
    const int signal_number = interruption_cause();
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace textparts::cli
