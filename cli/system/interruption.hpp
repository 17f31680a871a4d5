#pragma once

#include <functional>
#include <thread>

namespace textparts::cli {

// An interruption (SIGINT, SIGTERM and SIGHUP; Ctrl-C, Ctrl-Break and the console window
// closing on Windows) only raises a flag: the work in progress sees it at its next chunk,
// fails and cleans up the way any failure does. Reads and writes are not restarted after a
// signal, so a blocked one returns at once. A signal the process was started ignoring (as
// nohup leaves SIGHUP) stays ignored. interruption_posix.cpp and interruption_windows.cpp
// catch it; the flag is shared.
void catch_interruptions();
bool interrupted();
// Holds interruptions back from the calling thread (and the threads it starts from then on),
// or lets them in again: an interruption goes to a thread that lets it in, and it is that
// thread's blocked read, open or write that returns at once.
void hold_back_interruptions(bool hold);
// Ends the process the way the interruption would have, so that callers see why.
[[noreturn]] void die_of_interruption();

// Runs `work` on a new thread that interruptions never land on, so that they break the main
// thread's blocked reads and writes, which then notice them.
std::thread start_uninterrupted_thread(std::function<void()> work);

// For the catching side: the signal (or console event) that arrived, 0 for none.
void note_interruption(int cause);
int interruption_cause();

}  // namespace textparts::cli
