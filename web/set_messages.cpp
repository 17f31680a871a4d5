/*
 * Builds the sentences that tell a user why a set code, a file name or a set of parts is refused,
 * and what to do next. No state is kept between calls, so the functions can be called in any
 * order. set_fault takes a fault that has already been found and picks the private helper that
 * words it, while set_code_problem and name_problem run a check themselves and answer with an
 * empty string when it finds nothing. name_problem answers with a phrase that lacks its subject,
 * which unsafe_set_name and unsafe_checksum_name can take as `problem` and complete.
 */
#include "web/set_messages.hpp"

#include <cstddef>

#include "sets/fault_words.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"
#include "sets/set_code_check.hpp"
#include "web/page_names.hpp"

namespace textparts::web::messages {

namespace {

// Adds no quotation marks: it turns the view into an owned string, which the messages need because
// a string_view can't be joined with +.
std::string quoted(std::string_view name) {
    return std::string(name);
}

std::string byte_text(std::uint8_t byte) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string text = "0x";
    text += kHex[byte >> 4];
    // Always two digits, high half first: a tab gives 0x09. The two blanks are also named in
    // words, since a reader would hardly know them by their codes.
    text += kHex[byte & 15];
    if (byte == ' ') text += " (a space)";
    if (byte == '\t') text += " (a tab)";
    return text;
}

// A number as the page writes it elsewhere (en-US, as the script's Intl.NumberFormat):
// 30,000 characters.
std::string with_separators(std::int64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so the positions still to come don't shift: 1234567 takes one
    // at 4, then at 1, giving 1,234,567. The index is signed because a short number starts below
    // zero (one digit: -2). For a negative number the bound is 1, which keeps -300 from becoming
    // -,300.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > (number < 0 ? 1 : 0);
         at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

// A code point in UTF-8, as the page shows text.
std::string utf8(char32_t c) {
    // The first byte carries the length mark and the top bits, each later byte six more bits under
    // 0x80. The euro sign, U+20AC, takes the three-byte branch: E2 82 AC.
    std::string text;
    const auto unit = [&text](char32_t bits) { text += static_cast<char>(bits); };
    if (c < 0x80) {
        unit(c);
    } else if (c < 0x800) {
        unit(0xC0 | (c >> 6));
        unit(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        unit(0xE0 | (c >> 12));
        unit(0x80 | ((c >> 6) & 0x3F));
        unit(0x80 | (c & 0x3F));
    } else {
        unit(0xF0 | (c >> 18));
        unit(0x80 | ((c >> 12) & 0x3F));
        unit(0x80 | ((c >> 6) & 0x3F));
        unit(0x80 | (c & 0x3F));
    }
    return text;
}

// Where a place in the set is: a part and an offset, or a character of the pasted text.
std::string place(std::string_view name, std::int64_t offset, bool from_text) {
    // Offsets count from 0. Pasted text is counted from 1, as a person counts, while a file's byte
    // offset stays as it is: offset 0 is "Character 1 of the text" or "at byte 0".
    if (from_text) return "Character " + std::to_string(offset + 1) + " of the text";
    return quoted(name) + " at byte " + std::to_string(offset);
}

}  // namespace

std::string set_code_problem(std::span<const char32_t> characters) {
    const SetCodeCheck check = check_set_code(characters);
    if (check.fault == SetCodeFault::none) return {};
    if (check.fault == SetCodeFault::wrong_count) {
        return "The set code has " + with_separators(static_cast<std::int64_t>(check.count)) +
               (check.count == 1 ? " character" : " characters") + "; it needs exactly 4.";
    }
    // `at` is used as an index only here, after a clean code and a wrong count have both returned,
    // so the fault left is a refused character.
    const char32_t refused = characters[check.at];
    // A space between quotes is easily overlooked, so it is named. The quote marks are encoded by
    // the compiler and the character by utf8(), so the build's literal encoding must be UTF-8 for
    // the two to match.
    const std::string shown = refused == ' ' ? "a space" : "\u201C" + utf8(refused) + "\u201D";
    return "Character " + std::to_string(check.at + 1) + " of the set code (" + shown +
           ") is not allowed: use a letter, digit or sign from ! to ~, or one of \u00A1 to "
           "\u00D8.";
}

std::string does_not_fit(std::int32_t part_size, std::int32_t parts, std::int32_t max_parts,
                         std::int32_t fit_size, std::int32_t fit_parts) {
    // `parts` is worded only when a size was asked for; with `part_size` 0 there is no such count
    // to give, and the message speaks of the limit alone.
    std::string message = part_size > 0
                              ? "The file needs " + with_separators(parts) + " parts of " +
                                    with_separators(part_size) + " characters, more than " +
                                    with_separators(max_parts) + "."
                              : "The file does not fit in " + with_separators(max_parts) +
                                    (max_parts == 1 ? " part." : " parts.");
    if (fit_size > 0) {
        return message + " The smallest size that fits is " + with_separators(fit_size) +
               " characters (" + with_separators(fit_parts) + " parts).";
    }
    return message + " Not even the largest size holds it: split it into pieces first.";
}

std::string unreadable(std::string_view name) {
    return quoted(name) + " can't be read. Choose it again.";
}

std::string no_first_part(std::string_view some_part) {
    if (some_part.empty()) {
        return "None of these files is a part: a part's name ends in a two-digit number and "
               ".txt. Add the parts of a set.";
    }
    // The result of prefix_of_part is dropped, so a `some_part` that isn't empty must already be
    // known to be a part's name. The prefix then gives the exact name of the file to add.
    std::string prefix;
    (void)prefix_of_part(some_part, prefix);
    return "Part 00 is missing: add " + part_file_name(prefix, 0) + ".";
}

std::string two_sets(std::string_view first, std::string_view second) {
    return "These files hold more than one set (" + quoted(first) + " and " + quoted(second) +
           "). Join one set at a time.";
}

namespace {

std::string bad_header(std::string_view name, Status failure, bool from_text) {
    const std::string what = from_text ? std::string("The text") : quoted(name);
    // Only this status has wording of its own; every other one gets the general sentence below, so
    // a new status needs a branch here if that sentence doesn't suit it.
    if (failure == status::bad_settings) {
        return what +
               " has a set code with a character that is not allowed: its header is "
               "damaged. Get part 00 again.";
    }
    return what +
           " does not begin with a part header, or the header is cut short or names a "
           "file outside its folder. " +
           (from_text ? "Paste part 00 first." : "Get part 00 again.");
}

std::string bad_byte(std::string_view name, std::uint8_t byte, std::int64_t offset,
                     bool from_text) {
    return place(name, offset, from_text) + " holds " + byte_text(byte) +
           ", which no part holds: the part was changed on the way. Get it again.";
}

std::string damaged_text(std::string_view name, bool from_text) {
    return (from_text ? std::string("The text") : quoted(name)) +
           " is damaged: the packed text breaks off inside a group. Get it again.";
}

// The offset counts characters of the packed text, not bytes of the part, which is why place()
// isn't used here.
std::string not_encoder_text(std::string_view name, std::int64_t offset, bool from_text) {
    return (from_text ? std::string("The text") : quoted(name)) +
           " was changed on the way: its packed text still decodes, but not to what was split "
           "(from character " +
           std::to_string(offset + 1) + " of its packed text on). Get it again.";
}

std::string content_behind(std::string_view name, std::int64_t offset, bool from_text) {
    return place(name, offset, from_text) +
           " holds more text behind the end mark of the set. Remove what follows the end, "
           "or get the part again.";
}

std::string stray_part(std::string_view stray, std::string_view last) {
    return quoted(stray) + " comes after the end of the set, which ends in " + quoted(last) +
           ". Remove it, or get the parts again.";
}

// "Hundredth" is fixed wording, not worked out from the fault: it is right only when `last` is
// part 99, as parts count from 00.
std::string no_end_mark(std::string_view last) {
    return quoted(last) +
           " is the hundredth part and the set has not ended: the parts are "
           "damaged. Get them again.";
}

std::string missing_part(std::string_view name, std::int32_t index, std::string_view later) {
    return "Part " + part_number_text(index) + " is missing: add " + quoted(name) +
           " (the set goes on to " + quoted(later) + ").";
}

// Unlike missing_part, there is no later part to prove that the set goes on, so the last part
// present may itself be cut short, and both remedies are offered.
std::string missing_last_part(std::string_view name, std::int32_t index, std::string_view last) {
    return "Part " + part_number_text(index) + " is missing: add " + quoted(name) + ", or get " +
           quoted(last) + " again if it is cut short.";
}

std::string truncated(std::string_view name, std::int64_t held, std::int64_t full) {
    return quoted(name) + " is cut short: it " +
           part_length_words(with_separators(held), with_separators(full)) + ". Get it again.";
}

std::string overlong(std::string_view name, std::int64_t held, std::int64_t full) {
    return quoted(name) + " has grown: it " +
           part_length_words(with_separators(held), with_separators(full)) + ". Get it again.";
}

}  // namespace

std::string no_header_in_text() {
    return "The text holds no part 00: nothing in it begins as a set's first part does (ZQWK). "
           "Paste every part, part 00 first.";
}

std::string text_ends_early() {
    return "The text ends before the end of the set: a part is missing or cut short. Paste "
           "every part, in order.";
}

std::string set_fault(const SetFault& fault, const std::function<std::string(int)>& part_name,
                      bool from_text) {
    // Called for every kind of fault, pasted text included, so `part_name` must be able to answer
    // for `fault.part` even when there are no files.
    const std::string name = part_name(fault.part);
    switch (fault.kind) {
        case SetFault::Kind::missing:
            return missing_part(name, fault.part, part_name(fault.other));
        case SetFault::Kind::ends_early:
            // The roles swap here: `other` is the missing part and `part` the last one present.
            // With part 4 and other 5, the message asks for part 5, or for part 4 again. Under
            // `missing`, `part` is the absent one.
            return missing_last_part(part_name(fault.other), fault.other, name);
        case SetFault::Kind::bad_header:
            return bad_header(name, fault.status, from_text);
        case SetFault::Kind::bad_byte:
            return bad_byte(name, static_cast<std::uint8_t>(fault.byte), fault.offset, from_text);
        case SetFault::Kind::damaged_text:
            return damaged_text(name, from_text);
        case SetFault::Kind::no_end_mark:
            return no_end_mark(name);
        case SetFault::Kind::behind_end:
            // The place comes from `first_behind`, not from `offset` as for the other faults that
            // have one.
            return content_behind(name, fault.first_behind, from_text);
        case SetFault::Kind::stray:
            return stray_part(name, part_name(fault.other));
        case SetFault::Kind::truncated:
            return truncated(name, fault.count, fault.full);
        case SetFault::Kind::overlong:
            return overlong(name, fault.count, fault.full);
        case SetFault::Kind::not_encoder_text:
            return not_encoder_text(name, fault.offset, from_text);
    }
    // Reached only with a value outside the cases above. Having no default lets compilers warn
    // when a new kind isn't handled.
    return damaged_text(name, from_text);
}

std::string name_problem(std::string_view name) {
    const FileNameCheck check = check_file_name(name, NameRules::windows);
    if (check.fault != FileNameFault::none) return file_name_fault_words(name, check, "folder");
    // Tested after the Windows rules, so a name that breaks both is reported for the rule. The
    // name passes only if whole_characters gives it back unchanged.
    if (whole_characters(name) != name) return "is no UTF-8 text";
    return {};
}

std::string unsafe_set_name(std::string_view name, std::string_view problem) {
    // The refused name may hold control characters or broken bytes, so it is escaped before it is
    // shown. `problem` follows "which" and must begin with a verb, as in "is no UTF-8 text".
    return "The set's name gives the file name '" + escape_for_terminal(name) + "', which " +
           std::string(problem) +
           ", so the page can't offer it. Join the parts with tparts join --output and a name "
           "of your own.";
}

std::string checksum_problem(const ChecksumFileReading& reading) {
    return checksum_file_fault_words(reading);
}

std::string unsafe_checksum_name(std::string_view name, std::string_view problem) {
    // Begins with a verb as well: the caller has to put the subject, the checksum file, in front.
    return "names the file '" + escape_for_terminal(name) + "', which " + std::string(problem);
}

}  // namespace textparts::web::messages
