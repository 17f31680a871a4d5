#pragma once

#include "cli/system/file_error.hpp"
#include "cli/system/input_file.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// An unnamed temporary file that keeps a copy of input that can't be read twice.
class Spool {
  public:
    Spool() = default;
    // `name` stands for it in messages.
    explicit Spool(const char* name) : name_(name) {}
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool open(FileError& error);
    bool write(Bytes bytes, FileError& error);
    // Hands the copy over for reading from its start.
    bool read_back(InputFile& input, FileError& error);

  private:
    int fd_ = -1;
    const char* name_ = "a temporary copy of standard input";
};

}  // namespace textparts::cli
