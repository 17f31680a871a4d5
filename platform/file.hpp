#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace textparts::platform {

// Text mode is the Windows one: reading drops a CR directly before an LF and stops at 0x1A,
// writing turns every LF into CR LF. Binary mode takes the bytes as they are.
enum class OpenMode { read_binary, read_text, write_binary, write_text };

// Which file a name or an open stream leads to: the device and the file's number on it.
// Two names of one file (links, other spellings) have the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool known = false;
};

// True when both identities are known and name the same file.
[[nodiscard]] inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.index == b.index;
}

// An unbuffered file stream (reads and writes come in whole chunks already) opened by a
// path in the program's own form, directories separated by backslashes. The stream is
// closed when the object goes; call close() to learn whether everything written reached
// the file.
class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Writing modes create the file or truncate it. Reading modes open only plain files,
    // and without waiting for a writer when the name leads to a pipe. The result is not
    // open on failure.
    [[nodiscard]] static File open(std::string_view path, OpenMode mode);
    // A writing mode for a name that must lead to a plain file: opened without waiting for
    // a reader when it leads to a pipe, and not open unless it is a plain file, which is
    // then truncated or created.
    [[nodiscard]] static File create_plain(std::string_view path, OpenMode mode);

    [[nodiscard]] bool is_open() const { return stream_ != nullptr; }
    // A plain file on disk, not a directory, device or pipe.
    [[nodiscard]] bool is_regular() const;
    // Seeks to the end, takes the position and seeks back to the start; -1 when it fails.
    [[nodiscard]] std::int64_t measure_size();
    // The position of the next read, -1 when it can't be had.
    [[nodiscard]] std::int64_t position();
    // Taken when a file is opened for reading; asked of the system once for one opened for
    // writing. Not known when the file is not open.
    [[nodiscard]] FileIdentity identity();

    // Reads up to `count` bytes (characters in text mode) and returns how many arrived. A
    // short count means the end of the file or a read error; a later read may still work
    // after the end, never after an error.
    std::size_t read(void* buffer, std::size_t count);
    // True once a read has failed: a short count then was no end of the file.
    [[nodiscard]] bool read_failed() const { return read_failed_; }
    // Writes all `count` bytes; false when they did not all reach the stream.
    bool write(const void* data, std::size_t count);
    // Flushes and closes; false when that fails or any earlier write failed.
    bool close();

  private:
    explicit File(std::FILE* stream, OpenMode mode, FileIdentity identity)
        : stream_(stream), mode_(mode), identity_(identity) {}

    std::FILE* stream_ = nullptr;
    OpenMode mode_ = OpenMode::read_binary;
    FileIdentity identity_;
    bool write_failed_ = false;
    bool read_failed_ = false;
    bool text_ended_ = false;  // a 0x1A ended a text-mode read
};

// True when both paths name existing files and they are the same file, however spelled.
[[nodiscard]] bool same_file(std::string_view a, std::string_view b);

// The identity of the file `path` names; not known when there is none.
[[nodiscard]] FileIdentity identity_of(std::string_view path);

// True when the system takes `file_name` for a device rather than a file, whatever
// directory it stands in (on Windows NUL, CON, COM1 and the like, any extension after them).
[[nodiscard]] bool names_a_device(std::string_view file_name);

}  // namespace textparts::platform
