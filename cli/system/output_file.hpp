#pragma once

#include <string>
#include <vector>

#include "cli/system/file_error.hpp"
#include "platform/file.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// The rebuilt file: written into a new file in the target's directory (on Linux one that no
// name leads to) and put under the target's name by commit(); a FIFO, a device or standard
// output, also through a symbolic link, is written directly. It never replaces a directory,
// a symbolic link, nor a file it is told the job reads.
class OutputFile : public ByteSink {
  public:
    OutputFile() = default;
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Standard output.
    void use_standard_output();
    // A file the job reads, called `description` in the message that refuses to replace it.
    void keep(const platform::FileIdentity& file, std::string description);
    // False with error() set when the target can't be written or replaced, exists (without
    // `force`), or nothing can be created beside it.
    bool open(const std::string& target, bool force);
    bool write(Bytes bytes) override;
    // Makes the target whole; false with error() set.
    bool commit();
    // Removes the new file, if any.
    void discard();

    [[nodiscard]] const FileError& error() const { return error_; }
    [[nodiscard]] const std::string& target() const { return target_; }
    // Standard output, a FIFO or a device, whose writes may block for good.
    [[nodiscard]] bool direct() const { return direct_; }

  private:
    struct Kept {
        platform::FileIdentity file;
        std::string description;
    };
    bool open_directly();
    // False with error() set when the target is a file the job reads.
    bool target_is_not_kept();

    int fd_ = -1;
    bool direct_ = false;
    bool owned_fd_ = true;
    bool force_ = false;
    std::string target_;
    std::string temporary_;  // the new file's name; empty for an unnamed one
    std::vector<Kept> kept_;
    FileError error_;
};

}  // namespace textparts::cli
