#pragma once

namespace textparts::cli {

// SIGINT and SIGTERM only raise a flag: the work in progress sees it at its next chunk, fails
// and cleans up the way any failure does. Reads and writes are not restarted after the
// signal, so a blocked one returns at once.
void catch_interruptions();
bool interrupted();
// Ends the process by the signal that interrupted it, so that callers see why.
[[noreturn]] void die_of_interruption();

}  // namespace textparts::cli
