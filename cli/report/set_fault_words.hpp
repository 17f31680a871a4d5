#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "parts/set_faults.hpp"

namespace textparts::cli {

// What `fault` says, in the words of tparts: the file it is about and the reason, as in
// "report_txt07.txt: missing (the set goes on to report_txt11.txt)". `part_name` names a
// part by its number.
struct FaultText {
    std::string file;
    std::string reason;
};
FaultText describe_fault(const SetFault& fault, const std::function<std::string(int)>& part_name);

// "holds 0x95 at offset 545, a byte no part may hold", or for a part read as UTF-8 text
// that no such part may hold it there, and for a byte above 0x7F or a part read as UTF-8
// what the likely cause is and what to do; a byte of -1 is the end of a part read as UTF-8
// inside a character.
std::string foreign_byte_reason(int byte, std::int64_t offset, bool as_utf8);

}  // namespace textparts::cli
