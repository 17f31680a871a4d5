/*
 * Strips a part's text of added blanks and encoding by trying two readings over the same small
 * state machine. Position moves from code through length and name to body, and past the end mark
 * to behind; take advances it one character at a time and can refuse. The reading of plain bytes
 * is tried first and wins if it gets through, then UTF-8. When neither does, the input comes back
 * unchanged, blanks included.
 */
#include "tests/fuzz/reference_channel.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace textparts::fuzz {

namespace {

enum class Place { code, length, name, body, behind };

// Where one reading stands in the part: header characters taken, the name's characters left.
struct Position {
    Place place = Place::body;
    int taken = 0;
    int name_left = 0;
};

bool blank(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0;
}

// One character (a byte read as it stands, or a decoded one) at `at`: appends what it stands
// for to `out`; false when a part can't hold it there.
bool take(Position& at, std::uint32_t c, bool utf8, std::string& out) {
    // Line breaks are kept in whatever place and don't advance it, so a wrapped header still
    // counts its characters right.
    if (c == '\r' || c == '\n') {
        out.push_back(static_cast<char>(c));
        return true;
    }
    const bool katakana = c >= 0xFF61 && c <= 0xFF9F;
    // Halfwidth katakana U+FF61 to U+FF9F fold onto the bytes 0xA1 to 0xDF: U+FF71 becomes 0xB1.
    const std::uint32_t byte = katakana ? c - 0xFEC0 : c;
    // A byte order mark is dropped here; in the length or the name it falls through and is
    // refused.
    if (utf8 && c == 0xFEFF && at.place != Place::name && at.place != Place::length) return true;
    switch (at.place) {
        case Place::code:
            if (blank(c)) return true;
            if (byte > 0xFF || (utf8 && c >= 0x80 && !katakana && (c < 0xA1 || c > 0xDF))) {
                return false;
            }
            // The first four of the eight header characters must be below 0x80; the last four may
            // also be 0xA1 to 0xD8.
            if (byte >= 0x80 && (at.taken < 4 || byte < 0xA1 || byte > 0xD8)) return false;
            out.push_back(static_cast<char>(byte));
            if (++at.taken == 8) at.place = Place::length;
            return true;
        case Place::length:
            // Blanks aren't skipped here, because a space is itself a length: ' ' means no name,
            // '%' (0x25) a name of 5, and 'G' (0x47) the longest, 39.
            if (c < 0x20 || c > 0x20 + 39) return false;
            out.push_back(static_cast<char>(c));
            at.name_left = static_cast<int>(c) - 0x20;
            at.place = at.name_left > 0 ? Place::name : Place::body;
            return true;
        case Place::name:
            // Spaces are dropped without using up name_left, but a tab or 0xA0 counts as a
            // character of the name.
            if (c == ' ') return true;
            if (byte > 0xFF) return false;
            out.push_back(static_cast<char>(byte));
            if (--at.name_left == 0) at.place = Place::body;
            return true;
        case Place::body:
            if (blank(c)) return true;
            if (byte > 0xFF || (utf8 && c >= 0x80 && !katakana && (c < 0xA1 || c > 0xDF))) {
                return false;
            }
            // The end mark itself is still checked and kept below; the change of place holds from
            // the next character on.
            if (byte == '~') at.place = Place::behind;
            if (!(byte >= 0x21 && byte <= 0x7E) && !(byte >= 0xA1 && byte <= 0xDF)) return false;
            out.push_back(static_cast<char>(byte));
            return true;
        case Place::behind:
            // Nothing is refused here, and a character with no byte of its own still gives one
            // byte.
            if (!blank(c)) out.push_back(static_cast<char>(byte > 0xFF ? '?' : byte));
            return true;
    }
    return false;
}

std::optional<std::string> as_it_stands(std::string_view file, bool with_header) {
    Position at{.place = with_header ? Place::code : Place::body};
    std::string out;
    for (const char c : file) {
        // The cast keeps bytes from 0x80 up from being sign-extended into huge character values.
        if (!take(at, static_cast<std::uint8_t>(c), false, out)) return std::nullopt;
    }
    return out;
}

// A whole UTF-8 character at `i`, moved past; nullopt for none.
std::optional<std::uint32_t> decode(std::string_view file, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(file[k]); };
    const std::uint8_t lead = b(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    std::uint32_t c = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        // 0xC0 and 0xC1 could only begin overlong forms, so they are no lead bytes. Each failure
        // leaves `i` where it was, which as_utf8 relies on.
        return std::nullopt;
    }
    if (i + static_cast<std::size_t>(length) > file.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const std::uint8_t next = b(i + static_cast<std::size_t>(k));
        if ((next & 0xC0u) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(length);
    return c;
}

std::optional<std::string> as_utf8(std::string_view file, bool with_header) {
    Position at{.place = with_header ? Place::code : Place::body};
    std::string out;
    for (std::size_t i = 0; i < file.size();) {
        if (at.place == Place::behind) {
            // Behind the end mark only counted: what is no character stands as it is, and a
            // character cut off by the end of the part is none.
            const std::size_t was = i;
            const std::optional<std::uint32_t> c = decode(file, i);
            // Three outcomes: a decoded character goes through take; a lead byte that fails within
            // the last three bytes counts as cut off, so a final E3 81 is dropped; another bad
            // byte is copied and passed singly.
            if (c) {
                (void)take(at, *c, true, out);
            } else if (was + 4 > file.size() && static_cast<std::uint8_t>(file[was]) >= 0xC2) {
                break;
            } else {
                out.push_back(file[i++]);
            }
            continue;
        }
        const std::optional<std::uint32_t> c = decode(file, i);
        if (!c || !take(at, *c, true, out)) return std::nullopt;
    }
    return out;
}

}  // namespace

std::string channel_reference(std::string_view file, bool with_header, bool decoded) {
    const std::optional<std::string> stands = as_it_stands(file, with_header);
    // Bytes win where both readings would do: C2 B1 in a body stays two bytes. EF BD B1 fails on
    // 0xEF, which is above 0xDF, and so goes on to UTF-8 as the single byte 0xB1.
    if (decoded || stands) return stands ? *stands : std::string(file);
    if (const std::optional<std::string> utf8 = as_utf8(file, with_header)) return *utf8;
    return std::string(file);
}

}  // namespace textparts::fuzz
