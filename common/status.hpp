#pragma once

#include <cstdint>

namespace textparts {

// Every loader and stage answers with one of these; the first non-zero one ends the job.
using Status = std::int32_t;

namespace status {
inline constexpr Status ok = 0;
// The settings file can't be opened, or a set code (settings or part header) is not made of
// digit-alphabet characters.
inline constexpr Status bad_settings = 1;
// The input file of a split or the first part of a join can't be opened or read.
inline constexpr Status no_input = 2;
// A file can't be opened, created or written in full, or a byte in the data is not allowed.
inline constexpr Status failed = 3;
// The part set or the packed text is damaged or incomplete.
inline constexpr Status damaged = 4;
}  // namespace status

}  // namespace textparts
