#include "cli/system/standard_output.hpp"

#include <cerrno>
#include <cstdio>

#include "cli/report/messages.hpp"

namespace textparts::cli {

namespace {

// The error of the first write that failed, 0 while none has.
int lost_error = 0;

void note_loss() {
    if (lost_error == 0) lost_error = errno != 0 ? errno : EIO;
}

}  // namespace

void print(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_loss();
}

void flush_results() {
    errno = 0;
    if (std::fflush(stdout) != 0) note_loss();
}

bool finish_standard_output() {
    flush_results();
    // Such as a write that failed in a library's own output (the help).
    if (std::ferror(stdout) != 0) note_loss();
    errno = 0;
    // Some file systems report a failed write only at the close. A standard output that was
    // never open is no loss unless something was written to it.
    if (std::fclose(stdout) != 0 && errno != EBADF) note_loss();
    if (lost_error == 0) return true;
    complain_about("standard output", system_error_text(lost_error));
    return false;
}

}  // namespace textparts::cli
