#pragma once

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

}  // namespace textparts::cli
