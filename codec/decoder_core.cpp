/*
 * Rebuilds bytes from packed text with a state machine that can stop after any character and go on
 * with the next piece. decode collects a record's values, complete turns them into bytes and
 * enters the emitting phase, and emit puts them into the buffer or returns false so that the
 * caller writes it and calls again. Stretches of plain groups skip these steps through the unpack
 * kernel. The phase, the values and the rest of a run's length stay in the object, so a record
 * survives both a flush and the end of a piece.
 */
#include "codec/decoder_core.hpp"

#include <algorithm>
#include <cstring>

#include "common/packed_text.hpp"

namespace textparts {

namespace {

// The signed read makes characters from 128 up negative: 0xFF gives -1 - 48 = -49. The arithmetic
// in complete therefore has to work for values below zero.
std::int32_t value_of(std::uint8_t c) {
    return static_cast<std::int32_t>(static_cast<std::int8_t>(c)) - packed::kDataBase;
}

// A group's three bytes go in without a write while the buffer holds no more than this.
constexpr std::int32_t kMaxHeldBeforeGroup = kChunkSize - 4;

// The low eight bits of value / 256^n, the division truncating toward zero.
std::uint8_t byte_of(std::int32_t value, int n) {
    // A right shift would round down and give other bytes for negative values: -1 / 256 is 0,
    // while -1 >> 8 is -1, which would be stored as 255.
    return static_cast<std::uint8_t>(value / (std::int32_t{1} << (8 * n)));
}

}  // namespace

// Closes a count: every mark counted stands for kCountStep bytes and this character adds the
// remainder, so two marks and '5' give 2 * kCountStep + 5. A character below '0' after no marks
// leaves a negative length, which emit treats as zero.
void PackedDecoder::take_count_character(std::uint8_t c) {
    // The count character's code is taken unsigned, unlike the data characters.
    length_ = packed::kCountStep * marks_ + (std::int64_t{c} - packed::kDataBase);
    value_count_ = 0;
}

void PackedDecoder::complete(Record record) {
    const auto& v = values_;
    record_ = record;
    // Tails and the final run close the text, so ended is the default; only a group and a run lead
    // back to record_start.
    after_emit_ = Phase::ended;
    switch (record) {
        case Record::group: {
            // The values 0, 16, 8, 3 give 66051, which splits into the bytes 1, 2, 3.
            const std::int32_t x = v[0] * 262144 + v[1] * 4096 + v[2] * 64 + v[3];
            bytes_ = {byte_of(x, 2), byte_of(x, 1), byte_of(x, 0)};
            after_emit_ = Phase::record_start;
            break;
        }
        case Record::two_byte_tail: {
            const std::int32_t w = v[0] * 4096 + v[1] * 64 + v[2];
            bytes_ = {byte_of(w, 1), byte_of(w, 0), 0};
            break;
        }
        case Record::one_byte_tail: {
            const std::int32_t k = v[0] * 64 + v[1];
            // The first character holds the byte's upper six bits and the second its lower two:
            // the values 16 and 1 give k = 1025, then 1 + 4 * 16 = 65.
            bytes_[0] = static_cast<std::uint8_t>(k % 64 + 4 * (k / 64));
            break;
        }
        case Record::run: {
            const std::int32_t w = v[0] * 4096 + v[1] * 64 + v[2];
            // bytes_[0] is the repeated byte and bytes_[1] the single byte that follows the run.
            bytes_ = {byte_of(w, 1), byte_of(w, 0), 0};
            after_emit_ = Phase::record_start;
            break;
        }
        case Record::final_run:
            bytes_[0] = byte_of(v[0] * 64 + v[1], 0);
            break;
    }
    buffer_filled_ = false;
    phase_ = Phase::emitting;
}

// A run longer than the buffer: the buffer is filled with the run byte once, then written
// whole as often as the rest stays above `full_buffers_above`; the bytes left over are
// already in place.
bool PackedDecoder::emit_long_run(OutBuffer& out, std::int64_t full_buffers_above) {
    if (!buffer_filled_) {
        // Filling overwrites the whole buffer, so bytes still held must be written first.
        if (out.held > 0) return false;
        std::memset(out.data.data(), bytes_[0], out.data.size());
        buffer_filled_ = true;
    }
    if (length_ > full_buffers_above) {
        length_ -= kChunkSize;
        out.held = kChunkSize;
        return false;
    }
    out.held = static_cast<std::int32_t>(length_);
    return true;
}

bool PackedDecoder::emit(OutBuffer& out) {
    // Each record first writes the buffer when the held bytes and its own would not fit.
    const auto must_write_above = [&out](std::int64_t limit) {
        // The test for an empty buffer prevents an endless flush: a run of kChunkSize - 1 bytes
        // makes the limit -1, which even a `held` of 0 exceeds, although the run and its following
        // byte just fit.
        return out.held > 0 && out.held > limit;
    };
    switch (record_) {
        case Record::group:
            if (must_write_above(kMaxHeldBeforeGroup)) return false;
            out.append(bytes_.data(), 3);
            return true;
        case Record::two_byte_tail:
            if (must_write_above(kChunkSize - 2)) return false;
            out.append(bytes_.data(), 2);
            return true;
        case Record::one_byte_tail:
            if (out.held == kChunkSize) return false;
            out.put(bytes_[0]);
            return true;
        case Record::run: {
            // A run needs room for one more byte after it, so kChunkSize bytes already count as
            // long here and at most kChunkSize - 1 may stay in the buffer. The final run has no
            // such byte and may fill it.
            if (length_ >= kChunkSize) {
                if (!emit_long_run(out, kChunkSize - 1)) return false;
            } else {
                const std::int64_t length = std::max<std::int64_t>(length_, 0);
                if (must_write_above(kChunkSize - 2 - length)) return false;
                std::memset(out.data.data() + out.held, bytes_[0],
                            static_cast<std::size_t>(length));
                out.held += static_cast<std::int32_t>(length);
            }
            out.put(bytes_[1]);
            return true;
        }
        case Record::final_run: {
            if (length_ > kChunkSize) return emit_long_run(out, kChunkSize);
            const std::int64_t length = std::max<std::int64_t>(length_, 0);
            if (must_write_above(kChunkSize - length)) return false;
            std::memset(out.data.data() + out.held, bytes_[0], static_cast<std::size_t>(length));
            out.held += static_cast<std::int32_t>(length);
            return true;
        }
    }
    return true;
}

PackedDecoder::Step PackedDecoder::decode(const std::uint8_t*& in, const std::uint8_t* end,
                                          OutBuffer& out) {
    for (;;) {
        if (phase_ == Phase::emitting) {
            // The phase stays at emitting, so the next call finishes this record before it reads
            // any input.
            if (!emit(out)) return Step::flush;
            phase_ = after_emit_;
        }
        if (phase_ == Phase::ended) return Step::done;
        if (phase_ == Phase::damaged) return Step::damaged;
        if (phase_ == Phase::record_start && kernels_.unpack_groups != nullptr &&
            out.held <= kMaxHeldBeforeGroup) {
            // As many plain groups as the buffer takes before the next write is due.
            const auto groups = static_cast<std::size_t>(end - in) / 4;
            // One more group may begin as long as `held` is within the limit: 3 bytes below it,
            // two groups fit and leave kChunkSize - 1 held. The condition above keeps this
            // difference from going negative and turning into a huge count.
            const auto fit = static_cast<std::size_t>(kMaxHeldBeforeGroup - out.held) / 3 + 1;
            const std::size_t unpacked =
                kernels_.unpack_groups(in, std::min(groups, fit), out.data.data() + out.held);
            in += 4 * unpacked;
            out.held += static_cast<std::int32_t>(3 * unpacked);
        }
        if (in == end) return Step::need_input;

        const std::uint8_t c = *in++;
        switch (phase_) {
            case Phase::record_start:
                if (c == packed::kEndMark) {
                    phase_ = Phase::ended;
                } else if (c == packed::kRunMark) {
                    // The opening mark isn't counted; only the marks after it add to the length.
                    marks_ = 0;
                    phase_ = Phase::run_count;
                } else if (c == packed::kFinalRunMark) {
                    marks_ = 0;
                    phase_ = Phase::final_count;
                } else {
                    values_[0] = value_of(c);
                    value_count_ = 1;
                    phase_ = Phase::group_data;
                }
                break;
            case Phase::run_count:
            case Phase::final_count:
                if (c == packed::kRunMark) {
                    ++marks_;
                    if (kernels_.run_end != nullptr) {
                        // A long run's count is mostly run marks: take them all at once.
                        const std::uint8_t* other = kernels_.run_end(in, end, packed::kRunMark);
                        marks_ += other - in;
                        in = other;
                    }
                } else {
                    take_count_character(c);
                    phase_ = phase_ == Phase::run_count ? Phase::run_data : Phase::final_data;
                }
                break;
            case Phase::run_data:
                values_[static_cast<std::size_t>(value_count_++)] = value_of(c);
                if (value_count_ == 3) complete(Record::run);
                break;
            case Phase::final_data:
                values_[static_cast<std::size_t>(value_count_++)] = value_of(c);
                if (value_count_ == 2) complete(Record::final_run);
                break;
            case Phase::group_data:
                if (c == packed::kEndMark) {
                    // One character carries just six bits, too few for a byte, so an end mark here
                    // is damage. After two characters it closes a one-byte tail, after three a
                    // two-byte tail.
                    if (value_count_ == 1) {
                        phase_ = Phase::damaged;
                        return Step::damaged;
                    }
                    complete(value_count_ == 2 ? Record::one_byte_tail : Record::two_byte_tail);
                    break;
                }
                values_[static_cast<std::size_t>(value_count_++)] = value_of(c);
                if (value_count_ == 4) complete(Record::group);
                break;
            // The top of the loop has already dealt with these phases, so no character is read in
            // them.
            case Phase::emitting:
            case Phase::ended:
            case Phase::damaged:
                break;
        }
    }
}

}  // namespace textparts
