#pragma once
// A file tparts reads, by the system's own path: a plain descriptor, whole chunks per call.

#include <cstdint>
#include <string>

#include "cli/system/file_error.hpp"
#include "common/chunk.hpp"
#include "platform/file.hpp"

namespace textparts::cli {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with `error` set when the file can't be opened or is a directory. It never
    // waits for a FIFO's writer; the caller decides by is_regular() and is_pipe().
    bool open(const std::string& path, FileError& error);
    // A descriptor opened elsewhere, named `path` in messages.
    void adopt(int fd, const std::string& path);
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    [[nodiscard]] int descriptor() const { return fd_; }
    [[nodiscard]] bool is_regular() const;
    // A FIFO or a pipe: read as it comes, once.
    [[nodiscard]] bool is_pipe() const;
    // For a pipe: whether its first read would wait for bytes rather than end at once,
    // because something writes into it (or left bytes in it).
    [[nodiscard]] bool pipe_has_writer() const;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] platform::FileIdentity identity() const;
    // -1 when it has none, as a pipe.
    [[nodiscard]] std::int64_t size() const;
    // Fills as much of `chunk` as the file still holds: 0 at the end; -1 on an error, which
    // `error` then describes.
    std::int64_t read(Chunk& chunk, FileError& error);
    bool rewind(FileError& error);
    // The same file in `again`, from its start, read independently of this one.
    bool open_again(InputFile& again, FileError& error) const;

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace textparts::cli
