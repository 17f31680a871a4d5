#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace textparts::test {

struct TpartsRun {
    int exit_code = -1;  // -1 when a signal (on Windows Ctrl-C) ended it
    int signal = 0;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the real tparts executable in the working directory with `input` on its standard
// input; what it writes to standard output and error is caught outside that directory.
TpartsRun run_tparts(const std::vector<std::string>& arguments, const std::string& input = {});

// tparts running while the test goes on.
class TpartsProcess {
  public:
    // With `on_terminal`, standard error is a pseudo-terminal, and err holds what showed.
    explicit TpartsProcess(const std::vector<std::string>& arguments, bool on_terminal = false);
    ~TpartsProcess();
    TpartsProcess(const TpartsProcess&) = delete;
    TpartsProcess& operator=(const TpartsProcess&) = delete;

    // A signal; under Wine SIGINT, which reaches tparts as Ctrl-C.
    void send(int signal_number) const;
    TpartsRun wait();

  private:
    int pid_ = -1;
    int terminal_ = -1;
    std::string shown_;  // what came out on the terminal
    std::thread reader_;
    struct Outputs;
    std::unique_ptr<Outputs> outputs_;
};

}  // namespace textparts::test
