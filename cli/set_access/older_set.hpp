#pragma once

#include <string>
#include <vector>

#include "common/fixed_string.hpp"
#include "platform/file.hpp"

namespace textparts::cli {

// What a forced split removes besides the names its own set takes: the files of the older
// set under the same names that the new one doesn't reach, and only those that are
// provably that set's. The older set is the one whose part 00 carries the same set name
// (the set code may differ: the names come from the name alone); it reaches its end mark,
// each of its parts a plain file by its own name, read through the set reading of `join`.
// A part counts from `first_beyond` up to that end mark, and the checksum file when the
// new set writes none, if it is a plain file that reads as one checksum line. Never a link,
// a directory, a FIFO or `input`. Found before the new set replaces part 00; nothing when
// the older set can't be read whole.
std::vector<std::string> older_set_leftovers(const std::string& prefix, const NameText& set_name,
                                             int first_beyond, bool checksum_written,
                                             const platform::FileIdentity& input);

}  // namespace textparts::cli
