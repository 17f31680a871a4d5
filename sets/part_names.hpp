#pragma once

#include <string>
#include <string_view>

#include "parts/part_format.hpp"

// The names of a set's part files, NAME00.txt to NAME99.txt: made from the set's prefix and
// a number, and read back, in one place for tparts and the page. The back end steps a part
// number in place (parts/part_number.hpp) and never reads one.
namespace textparts {

// A part's number (0 to 99) as its name writes it, in two digits: "07".
std::string part_number_text(int number);

// The name of part `number` (0 to 99) of the set whose part names begin with `prefix`: a
// path's directory and the set name for tparts, the set name alone for the page.
std::string part_file_name(std::string_view prefix, int number);

// Whether `name` (a file name or a whole path) ends in a two-digit part number and ".txt".
// Looks only at the text.
bool looks_like_part(std::string_view name);

// Whether `name` ends in the first part's number and ".txt".
bool is_first_part_name(std::string_view name);

// The prefix of a part's name or path into `prefix`: `name` without its two-digit number and
// ".txt", so that part_file_name(prefix, nn) names it again. False, and `prefix` untouched,
// for a name that looks like no part's.
bool prefix_of_part(std::string_view name, std::string& prefix);

// A part as a name given for it reads: the set's prefix and the part's number.
struct PartName {
    std::string prefix;
    int number = 0;
};

// Reads a part's name as a browser or a file manager may have changed it: besides NAMEnn.txt,
// the ending in any case (".TXT") and a copy mark before it ("NAMEnn (1).txt", "NAMEnn(2).txt").
// False, and `part` untouched, for a name that reads as no part's. Looks only at the text.
bool read_part_name(std::string_view name, PartName& part);

// The name of recovery part `number` (0 to 99) beside the set whose part names begin with
// `prefix`: NAME.r00.txt. A data part's two digits follow the set name directly, so a glob
// of the data parts never takes one, and the back end never counts up to one.
std::string recovery_part_file_name(std::string_view prefix, int number);

// Reads a recovery part's name as read_part_name reads a data part's (any case of ".txt" and
// ".r", a copy mark): the set's prefix and the recovery part's number. A recovery part's
// name also reads as a data part's (of the set "NAME.r"), so readers ask this first.
bool read_recovery_part_name(std::string_view name, PartName& part);

}  // namespace textparts
