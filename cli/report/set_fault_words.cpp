/*
 * Puts a set's fault into words: which file it is about and what is wrong with it. describe_fault
 * names the file through the caller's `part_name` and picks the reason by the fault's kind,
 * handing header faults, gaps and foreign bytes to a function each. No state is kept. The numbers
 * in a fault change their meaning with its kind, so a new kind has to agree with its sender on
 * what `count`, `offset` and `other` hold.
 */
#include "cli/report/set_fault_words.hpp"

#include <string>

#include "cli/report/messages.hpp"
#include "sets/fault_words.hpp"

namespace textparts::cli {

namespace {

// Each case that needs the offending byte takes it from `fault.byte`; a header cut short has none
// to show.
std::string header_reason(const SetFault& fault) {
    switch (fault.header) {
        case SetFault::HeaderField::magic:
            return "not the first part of a set: it does not begin with ZQWK";
        case SetFault::HeaderField::set_code:
            return "the set code in the header holds " +
                   shown_set_code(std::string(1, static_cast<char>(fault.byte))) +
                   ", which a set code may not hold";
        case SetFault::HeaderField::name_length:
            // The length is the character's code less that of the space: ' ' is 32 and gives 0,
            // 'G' is 71 and gives 39.
            return "the header is damaged: its name length character " + describe_byte(fault.byte) +
                   " is not one of ' ' to 'G' (0 to 39)";
        case SetFault::HeaderField::name_character:
            return "the set name in the header holds " + describe_byte(fault.byte) +
                   ", which would place the rebuilt file outside its directory";
        case SetFault::HeaderField::cut_short:
            break;
    }
    // Stands outside the switch, so that every path through the function returns a text.
    return "the header is cut short";
}

// A negative `other` means that no later part is known, and the clause about where the set goes on
// is left out. Part 0 is called the first part of the set, with that clause behind a semicolon.
std::string missing_reason(const SetFault& fault,
                           const std::function<std::string(int)>& part_name) {
    std::string reason = fault.part == 0 ? "missing (the first part of the set" : "missing (";
    if (fault.other >= 0) {
        reason += (fault.part == 0 ? "; the set goes on in " : "the set goes on to ") +
                  part_name(fault.other);
    }
    return reason + ")";
}

}  // namespace

FaultText describe_fault(const SetFault& fault, const std::function<std::string(int)>& part_name) {
    // The file is the one of `fault.part` for every kind, even where the reason also names the
    // part in `fault.other`.
    FaultText text{part_name(fault.part), {}};
    switch (fault.kind) {
        case SetFault::Kind::missing:
            text.reason = missing_reason(fault, part_name);
            break;
        case SetFault::Kind::ends_early:
            text.reason = "the set ends here without its end mark (there is no " +
                          part_name(fault.other) + ")";
            break;
        case SetFault::Kind::bad_header:
            text.reason = header_reason(fault);
            break;
        case SetFault::Kind::bad_byte:
            // The offset counts raw bytes of the part, hence false for `as_utf8`.
            text.reason = foreign_byte_reason(fault.byte, fault.offset, false);
            break;
        case SetFault::Kind::damaged_text:
            text.reason =
                "the packed text is damaged: an end mark stands where the second character "
                "of a group belongs";
            break;
        case SetFault::Kind::no_end_mark:
            text.reason = "the set has no end mark, and no part may follow this one";
            break;
        case SetFault::Kind::behind_end:
            text.reason = counted(fault.count, "character") + " behind the end mark at offset " +
                          std::to_string(fault.offset);
            break;
        case SetFault::Kind::stray:
            text.reason = "a stray part: the set ends in " + part_name(fault.other);
            break;
        case SetFault::Kind::truncated:
            text.reason = "truncated: " + part_length_words(std::to_string(fault.count),
                                                            std::to_string(fault.full));
            break;
        case SetFault::Kind::overlong:
            text.reason = "grown: " + part_length_words(std::to_string(fault.count),
                                                        std::to_string(fault.full));
            // A negative offset means that the place where the extra begins is not known; the two
            // lengths are then all that is said.
            if (fault.offset >= 0) {
                text.reason += "; the extra begins at offset " + std::to_string(fault.offset);
            }
            break;
        case SetFault::Kind::not_encoder_text:
            // Here `count` is no count but the file offset, negative when unknown. With count 120,
            // offset 100 and position 5100 the text reads "at offset 120 (character 100 of its
            // packed text, 5100 of the set's)"; with count -1 it starts from character 100 of this
            // part instead.
            text.reason =
                (fault.count >= 0
                     ? "damaged packed text at offset " + std::to_string(fault.count) +
                           " (character " + std::to_string(fault.offset) + " of its packed text, " +
                           std::to_string(fault.position) + " of the set's)"
                     : "damaged packed text at character " + std::to_string(fault.offset) +
                           " of this part (" + std::to_string(fault.position) + " of the set)") +
                ": " + describe_byte(fault.found) + " where the encoder writes " +
                describe_byte(fault.expected);
            break;
    }
    return text;
}

std::string foreign_byte_reason(int byte, std::int64_t offset, bool as_utf8) {
    if (byte < 0) {
        return "ends inside a UTF-8 character at offset " + std::to_string(offset) +
               "; it may be cut short, or " + other_character_set_words();
    }
    std::string reason = "holds " + describe_byte(byte) + " at offset " + std::to_string(offset) +
                         (as_utf8 ? ", which no part read as UTF-8 text may hold there"
                                  : ", a byte no part may hold");
    // A byte below 0x80 is the same character in ASCII and UTF-8, so another character set would
    // not explain it in a part read as raw bytes, and the advice is left off: 0x95 gets it, 0x07
    // does not.
    if (byte >= 0x80 || as_utf8) reason += "; " + other_character_set_words();
    return reason;
}

}  // namespace textparts::cli
