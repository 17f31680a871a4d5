#pragma once

#include <cstddef>

#include "common/fixed_string.hpp"

namespace textparts {

// Moves a part number to the next one in place: the units digit at `units` goes up by one,
// and past '9' it goes back to '0' and the character before it goes up by one.
template <std::size_t N>
void step_part_number(FixedString<N>& path, std::size_t units) {
    if (++path[units] > '9') {
        path[units] = '0';
        ++path[units - 1];
    }
}

}  // namespace textparts
