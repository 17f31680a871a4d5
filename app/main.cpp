#include <csignal>

#include "app/jobs.hpp"

// The front end passes everything through files in the working directory; arguments are
// not looked at.
int main() {
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail, as on a full disk, and not end the process
    // before the status is written.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
    return textparts::run_program();
}
