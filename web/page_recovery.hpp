#pragma once

// The recovery parts the page makes beside a split (web/recovery_api.cpp): once planned, the
// split's parts' bytes go to them as they go to the page.

#include <cstddef>
#include <cstdint>

namespace textparts::web {

// Nothing happens unless tp_recovery_plan planned recovery parts for the split under way.
void recovery_take(const std::uint8_t* bytes, std::size_t count);
void recovery_next_part();

}  // namespace textparts::web
