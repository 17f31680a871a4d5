#pragma once

// The files tparts reads and writes, by the system's own paths: plain descriptors, whole
// chunks per call, and every failure kept with its error number for the message.

#include <cstdint>
#include <string>
#include <vector>

#include "common/chunk.hpp"
#include "platform/file.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// A failure and the path it concerns.
struct FileError {
    std::string path;
    std::string reason;
};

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

// The parts of a set as files named PREFIX00.txt, PREFIX01.txt, ...: each written into a
// new file of a hidden temporary name beside them, and put under its own name by commit()
// once the whole set is written. So no link or file under a part's name is ever written
// through, and a split that fails leaves whatever stood under those names as it was.
// Whatever is not committed is removed, the temporary files alone.
class PartFiles : public PartSink {
  public:
    PartFiles(std::string prefix, bool force) : prefix_(std::move(prefix)), force_(force) {}
    ~PartFiles() override;
    PartFiles(const PartFiles&) = delete;
    PartFiles& operator=(const PartFiles&) = delete;

    bool open_first() { return open_part(); }
    bool write(Bytes bytes) override;
    bool next_part() override;
    // Closes the last part; false when a write can't be confirmed.
    bool close();
    // A file that belongs with the set, such as its checksum, written whole now and put in
    // place with the parts.
    bool write_file_beside(const std::string& path, Bytes bytes);
    // Puts every part and file beside under its name, replacing what stands there only with
    // `force`; false with error() set, and then none of them stays.
    bool commit();
    // Removes the temporary files not committed.
    void remove_all();

    [[nodiscard]] const FileError& error() const { return error_; }
    [[nodiscard]] int parts_written() const { return parts_; }

  private:
    // A file written under `temporary` that goes under `target`.
    struct Pending {
        std::string temporary;
        std::string target;
    };

    bool open_part();
    bool create(const std::string& target);
    bool close_current();

    std::string prefix_;
    bool force_;
    int fd_ = -1;
    int parts_ = 0;
    std::vector<Pending> pending_;  // the parts in number order, then the files beside
    FileError error_;
};

// The name of part `number` of the set whose parts begin with `prefix`.
std::string part_path(const std::string& prefix, int number);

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

bool path_exists(const std::string& path);
// True for an empty path (the current directory) and for a directory; otherwise says why
// not, so that no file is read before a job that can't write its result.
bool output_directory_usable(const std::string& directory);
// The size of a plain file, or -1.
std::int64_t file_size_of(const std::string& path);

// An unnamed temporary file that keeps a copy of input that can't be read twice.
class Spool {
  public:
    Spool() = default;
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool open(FileError& error);
    bool write(Bytes bytes, FileError& error);
    // Hands the copy over for reading from its start.
    bool read_back(InputFile& input, FileError& error);

  private:
    int fd_ = -1;
};

}  // namespace textparts::cli
