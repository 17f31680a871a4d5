#pragma once

#include <cstdint>

#include "common/status.hpp"

namespace textparts {

inline constexpr std::int32_t kSplitMode = 8;
inline constexpr std::int32_t kJoinMode = 9;

// A mode (kSplitMode, kJoinMode) or, where there is none, the status that says so.
using ModeOrStatus = std::int32_t;

// The mode digit the front end put first in the flag file: 8 (split), 9 (join), or the
// status 3 when the file can't be read, is empty or begins with anything else.
[[nodiscard]] ModeOrStatus read_mode_digit();

// Replaces the flag file's content with the status and a CR LF line end. Ends the process
// with exit code 1 when the status is not 0 or the flag file can't be written in full (a
// pipe or device in its place is never written); returns otherwise.
void report_status(Status status);

}  // namespace textparts
