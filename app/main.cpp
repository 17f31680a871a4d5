#include <csignal>
#include <cstdio>

#include "app/jobs.hpp"

// The front end passes everything through files in the working directory and starts the
// program without arguments. Arguments mean a person typed it (`textparts --help`): say so
// and touch nothing, rather than run whatever job the directory's files happen to ask for.
int main(int argc, char** /*argv*/) {
    if (argc > 1) {
        (void)std::fputs(
            "textparts: takes no arguments; a front end starts it in a directory "
            "holding file.ini and _123flag_ (from a terminal, use tparts)\n",
            stderr);
        return 2;
    }
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail, as on a full disk, and not end the process
    // before the status is written.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
    return textparts::run_program();
}
