#pragma once

// The few sentences tparts and the page say alike about a set's files, kept once. Each face
// puts them into its own message: a name and what follows "which", or a file and what it
// "is" or "holds".

#include <string>
#include <string_view>

#include "sets/checksum_line.hpp"
#include "sets/file_names.hpp"

namespace textparts {

// What a name check_file_name refused is, as "holds a backslash" or "names the directory
// above", with `directory` the word the face uses for one; empty for a sound name.
std::string file_name_fault_words(std::string_view name, const FileNameCheck& check,
                                  std::string_view directory);

// What a part of the wrong length holds, against the parts before the last: "holds HELD
// characters where the other parts before the last hold FULL", the numbers as the face
// writes them.
std::string part_length_words(std::string_view held, std::string_view full);

// Why a checksum file can't be read as one: "holds more than one checksum line (...)";
// empty when it can.
std::string checksum_file_fault_words(const ChecksumFileReading& reading);

// What a byte above 0x7F that no part may hold says of its part: "it looks like a part
// saved in another character set: save it again as Latin-1 or as UTF-8".
std::string other_character_set_words();

}  // namespace textparts
