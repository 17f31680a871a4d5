#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textparts::fuzz {

struct ReferenceDecoded {
    enum class End {
        ran_out,     // the characters ran out before the text ended
        text_ended,  // an end mark at a record start, a final run or a tail
        damaged,     // an end mark where a group's second character belongs
    };

    std::string bytes;  // every byte of the complete records, in order
    End end = End::ran_out;
    // The size of each write of an output buffer of 200000 bytes: a record's bytes go in
    // after a write when they would not fit, a run longer than the buffer fills it whole.
    // A damaged text drops the bytes still held.
    std::vector<std::int64_t> writes;
};

// Packed text decoded record by record, one character at a time, straight from the
// decoding rules: characters outside the alphabet enter the arithmetic with their code read
// as a signed byte, minus 48, the count character's code unsigned; divisions truncate.
ReferenceDecoded decode_reference(std::string_view text);

}  // namespace textparts::fuzz
