#pragma once

// tparts' calls on each system's files, by UTF-8 paths and plain descriptors, each system
// behaving as its own (unlike platform/native, which gives textparts Windows' behaviour on
// every system). Every call that fails returns -1 or false with errno set, so that the
// messages carry the system's own error text. The build compiles one side:
// file_calls_posix.cpp or file_calls_windows.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.hpp"

namespace textparts::cli::system {

enum class FileKind { missing, regular, directory, other };

struct FileStatus {
    FileKind kind = FileKind::missing;
    std::int64_t size = -1;     // for a regular file
    int error = 0;              // errno when the status could not be read
    std::int64_t modified = 0;  // when its bytes last changed, in the system's own units
};

// Following links; `path_exists` and `status_of_name` look at a link itself.
FileStatus status_of(const std::string& path);
FileStatus status_of(int fd);
bool path_exists(const std::string& path);
// The name itself: a link, like a FIFO or a device, is `other`, whatever it leads to.
FileStatus status_of_name(const std::string& path);
// Whether `path` names a symbolic link (on Windows any reparse point), whatever it leads to.
bool is_symbolic_link(const std::string& path);
// Which file is open on `fd`, and which one `path` names, following links; unknown when
// there is none.
platform::FileIdentity identity_of(int fd);
platform::FileIdentity identity_of(const std::string& path);

// Never waits at the open, as a FIFO would for a writer; reads then wait as usual.
int open_for_reading(const std::string& path);
// A FIFO or a pipe (`<(command)` names one), which has no size and can't be read twice.
bool is_pipe(int fd);
// For a pipe: whether anything holds it open for writing, or left bytes in it; without
// either, its first read ends at once.
bool pipe_has_writer(int fd);
// The file open on `fd`, opened once more for reading from its start, with a position of its
// own: two threads can then read it each at their own pace.
int open_again_for_reading(int fd);
// A new file, or with `replace` an emptied existing one.
int create_file(const std::string& path, bool replace);
// An existing FIFO or device, written as it is.
int open_for_writing(const std::string& path);
// A new file of a made-up name beginning with `stem` in `directory`, whose path is left in
// `path` (even on failure, for the message).
int create_temporary(const std::string& directory, const char* stem, std::string& path);
// A temporary file that no name leads to and that goes when it is closed; `path` tells where
// it was made.
int create_unnamed_temporary(std::string& path);
// A new directory of a made-up name in the system's temporary directory that only this user
// may enter, its path left in `path` (even on failure, for the message).
bool create_private_directory(std::string& path);
// The temporary file as any new file would be: the permissions the user's mask leaves.
bool finish_temporary(int fd);
// Puts `temporary` under `target`; without `replace` a target that exists fails with EEXIST.
bool place_file(const std::string& temporary, const std::string& target, bool replace);
bool remove_file(const std::string& path);

// A new file in `directory` for a result that place_result puts under its name once it is
// whole. On Linux no name leads to it until then, so nothing stays behind whatever ends the
// process; where the file system can't do that, and on Windows, it is named `stem` and a
// made-up ending, left in `path` (empty for an unnamed one; on failure the name tried).
int create_result(const std::string& directory, const char* stem, std::string& path);
// Puts the result open on `fd` (named `path` by create_result, or unnamed) under `target`,
// with the permissions the user's mask leaves, and closes `fd` on success and failure alike.
// Without `replace` a target that exists fails with EEXIST; with it the target is replaced
// at once, as rename() does. On failure a named result stays for remove_file; of an unnamed
// one nothing is left.
bool place_result(int fd, const std::string& path, const std::string& target, bool replace,
                  const char* stem);

std::int64_t read_some(int fd, std::uint8_t* data, std::size_t size);
std::int64_t write_some(int fd, const std::uint8_t* data, std::size_t size);
bool seek_to_start(int fd);
bool close_file(int fd);

// Standard output and error as bytes, untranslated: the same lines on every system.
void use_binary_standard_streams();
// Standard input and output for bytes, untranslated.
int duplicate_standard_input();
int standard_output();
bool standard_error_is_terminal();
bool standard_input_is_terminal();
// How many processors the process may run on (its affinity), at least 1.
int processors_to_run_on();

}  // namespace textparts::cli::system
