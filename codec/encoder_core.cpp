/*
 * Packs bytes into text: three bytes become four characters, while three equal bytes at the start
 * of a group open a run that grows until another byte or the end of the input closes it. A record
 * is first noted as owed, in the form of a lead character, run marks and last characters, and
 * pay_owed then moves it into the buffer. When that needs writing, encode and finish return flush,
 * and the next call pays the rest before taking anything new. Groups and runs cut by the end of a
 * piece are kept in the object.
 */
#include "codec/encoder_core.hpp"

#include <algorithm>
#include <cstring>

#include "common/packed_text.hpp"

namespace textparts {

namespace {

using packed::data_char;

// Four characters go in whole: the buffer is written first when it holds more than this.
constexpr std::int32_t kMaxHeldBeforeRecord = kChunkSize - 5;

}  // namespace

void PackedEncoder::start_run(std::uint8_t byte) {
    in_run_ = true;
    run_byte_ = byte;
    // The three equal bytes that opened the run are already taken from the input.
    run_length_ = 3;
}

void PackedEncoder::owe_group(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::uint32_t v = (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
    owed_tail_ = {data_char(v >> 18), data_char((v >> 12) & 63), data_char((v >> 6) & 63),
                  data_char(v & 63)};
    owed_tail_length_ = 4;
}

void PackedEncoder::owe_run_record(std::uint8_t carried) {
    const std::uint32_t w = (std::uint32_t{run_byte_} << 8) | carried;
    // The first mark opens the record and the others count: a length of 2 * kCountStep + 1 gives
    // three marks and a count character for 1. The byte that ended the run shares the last three
    // characters: 0x41 then 0x42 gives 4, 5, 2.
    owed_marks_ = 1 + run_length_ / packed::kCountStep;
    owed_tail_ = {data_char(static_cast<std::uint32_t>(run_length_ % packed::kCountStep)),
                  data_char(w >> 12), data_char((w >> 6) & 63), data_char(w & 63)};
    owed_tail_length_ = 4;
    in_run_ = false;
}

void PackedEncoder::owe_end_record() {
    if (in_run_) {
        owed_lead_ = packed::kFinalRunMark;
        // The lead character opens this record, so unlike in a run record no extra mark is added.
        owed_marks_ = run_length_ / packed::kCountStep;
        owed_tail_ = {data_char(static_cast<std::uint32_t>(run_length_ % packed::kCountStep)),
                      data_char(run_byte_ >> 6u), data_char(run_byte_ & 63u), packed::kEndMark};
        owed_tail_length_ = 4;
        in_run_ = false;
        return;
    }
    if (pending_count_ == 0) {
        owed_tail_[0] = packed::kEndMark;
        owed_tail_length_ = 1;
    } else if (pending_count_ == 1) {
        const std::uint8_t b = pending_[0];
        owed_tail_ = {data_char(b >> 2u), data_char(b & 3u), packed::kEndMark, 0};
        owed_tail_length_ = 3;
    } else {
        const std::uint32_t w = (std::uint32_t{pending_[0]} << 8) | pending_[1];
        owed_tail_ = {data_char(w >> 12), data_char((w >> 6) & 63), data_char(w & 63),
                      packed::kEndMark};
        owed_tail_length_ = 4;
    }
    pending_count_ = 0;
}

// Run marks go in one by one as far as the buffer goes, and it is written the moment it is
// full; a record's last characters wait for a buffer with room for all four.
bool PackedEncoder::pay_owed(OutBuffer& out) {
    if (owed_lead_ != 0) {
        // There is room for this: marks that fill the buffer ask for a write at once, and four
        // characters added at the limit of kChunkSize - 5 leave one byte free.
        out.put(owed_lead_);
        owed_lead_ = 0;
        if (out.room() == 0) return false;
    }
    while (owed_marks_ > 0) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::int64_t>(owed_marks_, out.room()));
        std::memset(out.data.data() + out.held, packed::kRunMark, static_cast<std::size_t>(count));
        out.held += count;
        owed_marks_ -= count;
        if (out.room() == 0) return false;
    }
    if (owed_tail_length_ > 0) {
        if (out.held > kMaxHeldBeforeRecord) return false;
        out.append(owed_tail_.data(), owed_tail_length_);
        owed_tail_length_ = 0;
    }
    return true;
}

PackedEncoder::Step PackedEncoder::encode(const std::uint8_t*& in, const std::uint8_t* end,
                                          OutBuffer& out) {
    if (!pay_owed(out)) return Step::flush;
    while (in < end) {
        if (in_run_) {
            const std::uint8_t* stop = in;
            if (kernels_.run_end != nullptr) {
                stop = kernels_.run_end(in, end, run_byte_);
            } else {
                while (stop < end && *stop == run_byte_) ++stop;
            }
            run_length_ += stop - in;
            in = stop;
            // The run stays open, since the next piece may continue it.
            if (in == end) break;
            owe_run_record(*in++);
            if (!pay_owed(out)) return Step::flush;
            continue;
        }
        // With bytes pending, the next ones must complete that group first, or all later groups
        // would shift.
        if (pending_count_ == 0 && end - in >= 3) {
            if (kernels_.pack_groups != nullptr && out.held <= kMaxHeldBeforeRecord) {
                // As many groups as the buffer takes before the next write is due.
                const auto groups = static_cast<std::size_t>(end - in) / 3;
                // At 4 characters below the limit two groups fit, the second starting exactly at
                // the limit.
                const auto fit = static_cast<std::size_t>(kMaxHeldBeforeRecord - out.held) / 4 + 1;
                const std::size_t packed =
                    kernels_.pack_groups(in, std::min(groups, fit), out.data.data() + out.held);
                in += 3 * packed;
                out.held += static_cast<std::int32_t>(4 * packed);
                // Nothing packed means that the first group begins a run, which the kernel leaves
                // alone. The code below has to take it, or the loop would never advance.
                if (packed > 0) continue;
            }
            const std::uint8_t b1 = in[0];
            const std::uint8_t b2 = in[1];
            const std::uint8_t b3 = in[2];
            in += 3;
            if (b1 == b2 && b2 == b3) {
                start_run(b1);
                continue;
            }
            owe_group(b1, b2, b3);
            if (!pay_owed(out)) return Step::flush;
            continue;
        }
        pending_[static_cast<std::size_t>(pending_count_++)] = *in++;
        if (pending_count_ == 3) {
            pending_count_ = 0;
            if (pending_[0] == pending_[1] && pending_[1] == pending_[2]) {
                start_run(pending_[0]);
            } else {
                owe_group(pending_[0], pending_[1], pending_[2]);
                if (!pay_owed(out)) return Step::flush;
            }
        }
    }
    return Step::need_input;
}

PackedEncoder::Step PackedEncoder::finish(OutBuffer& out) {
    if (!pay_owed(out)) return Step::flush;
    if (!finished_) {
        // Set before paying, so that a call repeated after a flush pays what is left and doesn't
        // add a second end record.
        finished_ = true;
        owe_end_record();
        if (!pay_owed(out)) return Step::flush;
    }
    return Step::done;
}

}  // namespace textparts
