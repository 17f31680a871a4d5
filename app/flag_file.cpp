#include "app/flag_file.hpp"

#include <cstdlib>

#include "common/file_names.hpp"
#include "platform/file.hpp"

namespace textparts {

ModeOrStatus read_mode_digit() {
    platform::File flag = platform::File::open(kFlagFileName, platform::OpenMode::read_binary);
    char first = 0;
    if (!flag.is_open() || flag.read(&first, 1) != 1) return status::failed;
    const ModeOrStatus mode = static_cast<signed char>(first) - '0';
    return mode == kSplitMode || mode == kJoinMode ? mode : status::failed;
}

void report_status(Status status) {
    // A pipe or device in its place can't take the status, and must not hold the job up.
    platform::File flag =
        platform::File::create_plain(kFlagFileName, platform::OpenMode::write_text);
    if (!flag.is_open()) std::exit(EXIT_FAILURE);
    // Codes are single digits; text mode turns the line end into CR LF.
    const char line[2] = {static_cast<char>('0' + status), '\n'};
    const bool written = flag.write(line, sizeof line);
    if (!flag.close() || !written || status != status::ok) std::exit(EXIT_FAILURE);
}

}  // namespace textparts
