#pragma once

#include <cstdint>

#include "common/checked_text.hpp"
#include "common/status.hpp"

namespace textparts {

// One thing wrong with a set of parts, and where: what a set check (parts/set_check.hpp)
// finds. The front ends put it into words: tparts in cli/report/set_fault_words.hpp, the page in
// web/set_messages.hpp, with what they say alike in sets/fault_words.hpp.
struct SetFault {
    enum class Kind {
        missing,           // `part` is not there; `other`: the next part that is, or -1
        ends_early,        // the set stops after `part`, without its end mark (`other` is missing)
        bad_header,        // `header` says which field of part 00's header, `byte` the byte
        bad_byte,          // `byte` at `offset` of `part` may stand in no part
        damaged_text,      // the decoder found an end mark inside a group in `part`
        no_end_mark,       // `part` is the last a set may have and the set has not ended
        behind_end,        // `count` characters behind the end mark at `offset` of `part`
        stray,             // `part` is numbered after `other`, the last part of the set
        truncated,         // `part` holds `count` characters where the parts before the last
                           // hold `full`
        overlong,          // `part` holds `count` characters, more than the `full` of the
                           // parts before the last; the first of the extra stands at byte
                           // `offset` of its file (-1: not known)
        not_encoder_text,  // `part` differs from the encoder's text at `offset` (characters of
                           // its packed text; `position` of the set's), at byte `count` of
                           // its file (-1: not known)
    };
    enum class HeaderField { magic, set_code, name_length, name_character, cut_short };

    Kind kind = Kind::missing;
    int part = 0;
    int other = -1;
    HeaderField header = HeaderField::cut_short;
    Status status = status::ok;  // the header reader's answer, for bad_header
    int byte = -1;               // bad_header, bad_byte
    std::int64_t offset = 0;
    std::int64_t first_behind = 0;  // behind_end: the offset of the first of them
    std::int64_t count = 0;
    std::int64_t full = 0;
    std::int64_t position = 0;
    int expected = -1;  // not_encoder_text: the encoder's character and the one found
    int found = -1;

    bool operator==(const SetFault&) const = default;
};

// Part `part` is not there; `later` is the next part that is, or -1. Without a later part,
// the set ends early in the part before (unless that is part 00's place).
SetFault missing_part(int part, int later);

}  // namespace textparts
