#pragma once

#include "common/status.hpp"

namespace textparts {

// The two jobs. Each reports the first failing status through report_status, which ends the
// process; when they return, every stage has succeeded and the result is 0.
[[nodiscard]] Status run_split_job();
[[nodiscard]] Status run_join_job();

// The whole program: read the mode, run its job, report. Returns the exit code.
[[nodiscard]] int run_program();

}  // namespace textparts
