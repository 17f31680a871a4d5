#include "app/jobs.hpp"

// The front end passes everything through files in the working directory; arguments are
// not looked at.
int main() {
    return textparts::run_program();
}
