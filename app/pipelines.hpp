#pragma once

#include <cstdint>

namespace textparts {

// The two jobs. Each reports the first failing status through report_status, which ends the
// process; when they return, every stage has succeeded and the result is 0.
std::int32_t run_split_job();
std::int32_t run_join_job();

// The whole program: read the mode, run its job, report. Returns the exit code.
int run_program();

}  // namespace textparts
