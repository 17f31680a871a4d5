#pragma once

#include <cstdint>
#include <string_view>

#include "sets/fit.hpp"

namespace textparts {

// Why a size's text is no size, or none.
enum class SizeFault : std::uint8_t {
    none,
    not_a_size,         // no level, number of characters or auto
    too_many_decimals,  // more decimals than the suffix can use
    not_whole,          // a fraction of a character
    too_small,          // fewer characters than kSmallestPartSize, as 8-48 are
    too_large,          // more than kLargestPartSize
};

// A size as tparts' --size and the page take it: `auto`, a level 0-7, or characters with an
// optional unit and decimals, as in 1.4M: k or K (thousand), m or M (million), g or G
// (billion), KiB, MiB or GiB (powers of 1024). 8 to 48 is neither a level nor a size. Sets `choice`
// only when there is no fault.
SizeFault parse_size(std::string_view text, SizeChoice& choice);

}  // namespace textparts
