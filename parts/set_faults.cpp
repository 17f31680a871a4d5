/*
 * Reports a gap in the numbering: with part 3 absent and nothing later, part 2 ends early.
 */
#include "parts/set_faults.hpp"

namespace textparts {

SetFault missing_part(int part, int later) {
    if (later < 0 && part > 0) {
        return SetFault{.kind = SetFault::Kind::ends_early, .part = part - 1, .other = part};
    }
    return SetFault{.kind = SetFault::Kind::missing, .part = part, .other = later};
}

}  // namespace textparts
