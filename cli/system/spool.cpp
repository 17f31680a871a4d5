/*
 * Copies input into a temporary file without a name, then turns that file into the input. The
 * calls go open, write, read_back; after read_back no descriptor is left to write to.
 */
#include "cli/system/spool.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include "cli/system/file_calls.hpp"
#include "cli/system/write_all.hpp"

namespace textparts::cli {

Spool::~Spool() {
    if (fd_ >= 0) (void)system::close_file(fd_);
}

bool Spool::open(FileError& error) {
    std::string path;
    fd_ = system::create_unnamed_temporary(path);
    if (fd_ >= 0) return true;
    error = file_error(path, errno);
    return false;
}

bool Spool::write(Bytes bytes, FileError& error) {
    if (write_all(fd_, bytes)) return true;
    error = file_error(name_, errno);
    return false;
}

bool Spool::read_back(InputFile& input, FileError& error) {
    if (!system::seek_to_start(fd_)) {
        error = file_error(name_, errno);
        return false;
    }
    // Named as what it copies: standard input, or a FIFO.
    const std::string name = input.path();
    // The exchange gives up ownership, so the destructor doesn't close the descriptor the input
    // now reads.
    input.adopt(std::exchange(fd_, -1), name);
    return true;
}

}  // namespace textparts::cli
