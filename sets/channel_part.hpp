#pragma once

// The one driver of ChannelText (sets/channel_text.hpp): a part file's pieces from a reader
// of the file, turned into the part's bytes, for tparts' part files and the page's. A part
// the first piece can't decide is read on only to decide and then from its start again up
// to where it stopped: read twice in the worst case, a part whose readings differ from
// early on and stay both possible far into it.
//
// A source that can't be read again (standard input, a pipe) is a reader without
// rewind_raw. Its parts are decided within the piece that holds the first byte the readings
// differ on: still undecided at that piece's end, the bytes as they stand win, and a later
// byte that only the UTF-8 reading takes is refused with mixed() (see ChannelText::settle).

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>

#include "sets/channel_text.hpp"
#include "sets/core_streams.hpp"

namespace textparts {

// Where a ChannelPart reads a part file.
//   read_raw(piece): the next piece of the file, which may be turned in place; empty at its
//     end; false when a read failed (the reader tells why);
//   rewind_raw(): the file from its start again; false when that failed (it tells why).
template <typename Raw>
concept OnePassPartReader = requires(Raw& raw, std::span<std::uint8_t>& piece) {
    { raw.read_raw(piece) } -> std::same_as<bool>;
};
template <typename Raw>
concept RawPartReader = OnePassPartReader<Raw> && requires(Raw& raw) {
    { raw.rewind_raw() } -> std::same_as<bool>;
};

enum class ChannelRead {
    bytes,    // the slice holds the part's next bytes, or none at its end
    failed,   // the reader failed and has told why
    refused,  // read as UTF-8, the part holds what is none: refused_byte() at refused_offset(),
              // or -1 where it ends inside a character; or, read in one pass, mixed()
};

class ChannelPart {
  public:
    // A part begins (see ChannelText::begin_part).
    void begin(bool with_header, bool decoded = false) {
        text_.begin_part(with_header, decoded);
        rest_ = {};
        position_ = 0;
        resume_at_ = 0;
        mixed_ = false;
    }

    // A reader with rewind_raw reads a part again to decide it; one without decides in one
    // pass.
    template <OnePassPartReader Raw>
    ChannelRead next(Raw& raw, Bytes& slice) {
        for (;;) {
            if (rest_.empty()) {
                if (!raw.read_raw(rest_)) return ChannelRead::failed;
                if (rest_.empty() && !text_.looking()) {
                    slice = {};
                    if (text_.ends_whole()) return ChannelRead::bytes;
                    refused_offset_ = position_;
                    refused_byte_ = -1;
                    mixed_ = false;
                    return ChannelRead::refused;
                }
                if (text_.looking()) {
                    if (rest_.empty()) {
                        text_.look_end();
                    } else {
                        text_.look(rest_.data(), rest_.size());
                        rest_ = {};
                    }
                    if constexpr (RawPartReader<Raw>) {
                        if (!text_.looking() && !again(raw)) return ChannelRead::failed;
                    }
                    continue;
                }
                if (position_ < resume_at_) {  // read again up to where the part stopped
                    const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(
                        static_cast<std::int64_t>(rest_.size()), resume_at_ - position_));
                    rest_ = rest_.subspan(drop);
                    position_ += static_cast<std::int64_t>(drop);
                    continue;
                }
            }
            const ChannelText::Taken taken = text_.take(rest_.data(), rest_.size());
            // What comes before a refused byte goes to the check first.
            if (taken.refused && taken.count == 0) {
                refused_offset_ = position_;
                refused_byte_ = rest_[0];
                mixed_ = taken.mixed;
                return ChannelRead::refused;
            }
            slice = Bytes(rest_.data(), taken.count);
            position_ += static_cast<std::int64_t>(taken.count);
            if constexpr (!RawPartReader<Raw>) {
                // Nothing to read again: decided on this piece, which goes on being taken.
                if (taken.undecided) text_.settle();
                rest_ = rest_.subspan(taken.count);
            } else if (taken.undecided) {
                resume_at_ = position_;
                rest_ = {};
            } else {
                rest_ = rest_.subspan(taken.count);
            }
            if (!slice.empty()) return ChannelRead::bytes;
        }
    }

    // How the part was read, once its bytes have run out.
    [[nodiscard]] ChannelReading reading() const { return text_.reading(); }
    [[nodiscard]] std::int64_t refused_offset() const { return refused_offset_; }
    [[nodiscard]] int refused_byte() const { return refused_byte_; }
    // With refused: read in one pass as it stands, the part holds at refused_offset() a byte
    // only the UTF-8 reading takes; its text mixes the two readings.
    [[nodiscard]] bool mixed() const { return mixed_; }

  private:
    template <RawPartReader Raw>
    bool again(Raw& raw) {
        position_ = 0;
        rest_ = {};
        return raw.rewind_raw();
    }

    ChannelText text_;
    std::span<std::uint8_t> rest_;
    std::int64_t position_ = 0;   // in the file, of rest_'s first byte
    std::int64_t resume_at_ = 0;  // after a look ahead: where the part goes on
    std::int64_t refused_offset_ = 0;
    int refused_byte_ = 0;
    bool mixed_ = false;
};

}  // namespace textparts
