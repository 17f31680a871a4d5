#include <windows.h>

#include <utility>

#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

// Runs on a thread of its own that Windows starts; returning TRUE keeps the process alive
// so that the work stops at its next chunk and cleans up. A console window being closed
// is Windows' hang-up: the process ends as soon as the handler returns (or a few seconds
// on), so the handler waits there until the work has cleaned up and ended the process.
BOOL WINAPI note_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    note_interruption(static_cast<int>(event) + 1);
    if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void catch_interruptions() {
    (void)SetConsoleCtrlHandler(note_console_event, TRUE);
}

// The console handler runs on a thread of Windows' own; no other thread of ours sees it, so
// there is nothing to hold back.
void hold_back_interruptions(bool /*hold*/) {}

std::thread start_uninterrupted_thread(std::function<void()> work) {
    return std::thread(std::move(work));
}

void die_of_interruption() {
    // What Windows reports for a console program ended by Ctrl-C.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace textparts::cli
