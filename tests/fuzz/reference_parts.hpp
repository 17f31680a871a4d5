#pragma once

// Plain, byte-at-a-time readings of the part file format, written straight from its tables
// to check the streaming cores and stages against.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.hpp"

namespace textparts::fuzz {

struct ReferenceHeader {
    Status failure = status::ok;  // 1 for the set code, 4 for the rest
    std::size_t body_start = 0;   // index of the first body byte in the first part
    std::string name;             // '$' turned back into spaces
};

// The header at the start of a first part; CR and LF are skipped wherever they stand.
ReferenceHeader read_header_reference(std::string_view first_part);

// The packed text that part bodies carry, gathered body after body.
struct ReferenceText {
    enum class End { open, end_mark, bad_byte };

    std::string text;  // what a joiner puts into the work file, the end mark included
    End end = End::open;

    // Takes one more body, unless the text has already ended.
    void take_body(std::string_view body);
};

// The size of each write of a joiner's output buffer of 200000 characters, for bodies that
// hold no line breaks and end with the end mark: a single character goes in and the buffer
// is written when full; a pair goes in after a write when more than 199997 are held.
std::vector<std::size_t> joiner_writes_reference(std::string_view body);

// Packed text squeezed into one body stream: greedy pairs from the left, then the pending
// character and the end mark. The text must not hold a pair that has no symbol.
std::string squeeze_reference(std::string_view packed);

}  // namespace textparts::fuzz
