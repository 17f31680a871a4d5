#pragma once

// A part file as a channel left it, turned back into the part's bytes, for tparts and the
// page (the back end reads parts exactly as they stand). Channels add spaces, tabs and
// non-breaking spaces, and many store text as UTF-8, so that a part byte 0xA1-0xDF arrives
// as U+00A1-U+00DF (C2 A1 .. C3 9F) or, through a Japanese code page, as U+FF61-U+FF9F
// (EF BD A1 .. EF BE 9F).
//
// Every part is read one of two ways: as it stands, or as UTF-8 decoded into the bytes its
// characters stand for. The first byte that only one reading takes decides; a part that
// both readings take to its end is read as it stands. UTF-8 takes a character only once it is
// whole and stands for a part byte: a lead byte the bytes as they stand refuse, whose
// character then fails, is taken by neither, and the part is read as it stands so that the
// set check names the fault. Where one reading takes the bytes
// exactly as the other does (ASCII), nothing needs deciding yet.
//
// The text is turned in place and keeps its length: every byte skipped becomes an LF, which
// the set check skips as well, and a UTF-8 character becomes LFs followed by its byte in the
// place of its last byte, so that an offset the check names is the offset in the file.
//
// What is skipped: space, tab and the non-breaking space (a lone 0xA0 read as it stands,
// C2 A0 read as UTF-8) before and inside the magic, the set code and the bodies, and behind
// the end mark. The name length character (the ninth character, which is a space for an
// empty name) is taken as it stands. In the name, which carries a file's name byte for byte,
// only the space is skipped: a split writes every space of a name as '$', while a tab or a
// non-breaking space may be the file's own; read as UTF-8, a name's characters up to U+00FF
// stand for the byte of the same number. A byte order mark (U+FEFF), which editors put at
// the start of UTF-8 text, is skipped where a space is.

#include <cstddef>
#include <cstdint>

namespace textparts {

enum class ChannelReading : std::uint8_t {
    undecided,  // nothing has told the two readings apart yet
    as_is,      // the bytes as they stand
    utf8,       // UTF-8 text whose characters stand for part bytes
    neither,    // a byte neither reading takes; read as it stands, so the check names it
};

class ChannelText {
  public:
    // Where a reading is in a part: part 00 begins with the header, later parts are body.
    enum class Place : std::uint8_t { fixed, name_length, name, body, behind };

    struct Taken {
        std::size_t count = 0;   // bytes turned, from the start of the piece
        bool refused = false;    // data[count] begins what the UTF-8 reading can't take
        bool undecided = false;  // data[count] on needs bytes further on to decide
        // With `refused`, after settle(): data[count] is a byte only the UTF-8 reading takes,
        // in a part read as it stands, so its text mixes the two readings.
        bool mixed = false;
    };

    // The blank scan of the code path active when it is made (common/code_path.hpp).
    ChannelText();

    // A part begins: part 00 with its header, or a later part. Text that is already the
    // part's bytes (the page's pasted text, whose characters the page has made bytes) is
    // read as it stands, `decoded`.
    void begin_part(bool with_header, bool decoded = false);

    // Turns the piece in place. Stops short when the part was read as UTF-8 and holds what
    // is none (`refused`), or when the readings differ from data[count] on and the piece
    // ends before it tells which holds (`undecided`). After `undecided`, the caller hands
    // the bytes that follow the piece to look() while looking() and then the bytes from
    // data[count] on to take() again.
    Taken take(std::uint8_t* data, std::size_t size);
    // More of the part after an undecided piece, only to decide.
    void look(const std::uint8_t* data, std::size_t size);
    // The part has run out while undecided: its bytes as they stand win.
    void look_end();
    // After an undecided piece, for a source that can't be read again: decides on what the
    // piece held. Still undecided there, the bytes as they stand win; from then on the UTF-8
    // reading is followed beside them, and a byte that only it takes (its character whole
    // within the piece and a part byte's) is refused as `mixed`. A byte neither takes goes to
    // the check, and so does every byte once the UTF-8 reading has refused one.
    void settle();
    // Between an undecided piece and the byte that decides.
    [[nodiscard]] bool looking() const { return looking_; }
    [[nodiscard]] ChannelReading reading() const { return reading_; }
    // At the end of the part: false when it was read as UTF-8 and ends inside a character.
    [[nodiscard]] bool ends_whole() const {
        return reading_ != ChannelReading::utf8 || utf8_.need == 0 || utf8_.place == Place::behind;
    }

    // One reading's position: the field, the header characters taken, the name's characters
    // still to come, and for UTF-8 the character being read.
    struct Reader {
        Place place = Place::body;
        std::uint8_t taken = 0;
        std::int16_t name_left = 0;
        std::uint8_t need = 0;  // continuation bytes still to come
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        std::uint32_t code = 0;
    };

    // The first of data[from, size) that is a space, a tab or 0xA0, or size.
    using BlankScan = std::size_t (*)(const std::uint8_t* data, std::size_t from, std::size_t size);

  private:
    std::size_t take_as_is(std::uint8_t* data, std::size_t from, std::size_t size);
    Taken take_utf8(std::uint8_t* data, std::size_t from, std::size_t size);
    Taken take_undecided(std::uint8_t* data, std::size_t from, std::size_t size);
    // take_as_is while the UTF-8 reading is followed after settle(): stops at a mixed byte.
    Taken take_following(std::uint8_t* data, std::size_t from, std::size_t size);
    // Runs both readings over the bytes until one refuses what the other takes; false when
    // the bytes run out first.
    bool scan(Reader& raw, Reader& utf8, const std::uint8_t* data, std::size_t size);
    void decide(bool raw_takes, bool utf8_takes);

    BlankScan find_blank_;
    Reader raw_;
    Reader utf8_;
    // While looking ahead after an undecided piece: both readings, ahead of raw_ and utf8_.
    Reader raw_ahead_;
    Reader utf8_ahead_;
    // Ahead, the bytes as they stand were refused while UTF-8 is inside a character.
    bool raw_refused_ahead_ = false;
    // After settle(): the UTF-8 reading beside the bytes as they stand, while it takes them.
    Reader following_;
    bool is_following_ = false;
    bool looking_ = false;
    ChannelReading reading_ = ChannelReading::undecided;
};

}  // namespace textparts
