#pragma once

#include <string_view>

namespace textparts::cli {

// Results (info, verify, help) on standard output. A result that does not arrive is a
// failure: every write, the flush and the close are checked, and the first error kept.
void print(std::string_view text);
// Sends what is held so far, so that results show as they come.
void flush_results();
// Flushes and closes standard output once nothing more goes there: false, after saying
// so in one line, when anything written there was lost.
bool finish_standard_output();

}  // namespace textparts::cli
