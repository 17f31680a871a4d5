/*
 * Squeezes text with one character held back, because only the next one shows whether it starts a
 * pair. Bulk kernels run up to the next write or cut, and the single step handles the character
 * they stop at. The count of characters put decides the cuts and carries over between calls.
 */
#include "parts/pair_squeezer.hpp"

#include <algorithm>
#include <optional>

#include "parts/part_format.hpp"

namespace textparts {

PairSqueezer::PairSqueezer(std::int32_t part_size, std::int32_t part_limit,
                           std::int64_t header_length)
    : part_size_(part_size),
      last_part_index_(std::int64_t{part_limit} - 1),
      written_(header_length),
      next_cut_at_(part_size),
      kernels_(part_kernels_for(active_code_path())) {}

PairSqueezer::Closing PairSqueezer::closing() const {
    if (pending_ < 0) return {{packed::kEndMark, 0}, 1};
    return {{static_cast<std::uint8_t>(pending_), packed::kEndMark}, 2};
}

PairSqueezer::Step PairSqueezer::start_next_part() {
    ++part_index_;
    next_cut_at_ += part_size_;
    return Step::cut;
}

// What falls due once a character is handled: a full buffer is written before a cut that
// falls due with it.
std::optional<PairSqueezer::Step> PairSqueezer::due(const OutBuffer& out) {
    const bool cut = cut_due();
    if (out.room() == 0) {
        // Remembered for the next call, which makes the cut before it takes any input.
        cut_waiting_ = cut;
        return Step::flush;
    }
    if (cut) return start_next_part();
    return std::nullopt;
}

PairSqueezer::Step PairSqueezer::squeeze(const std::uint8_t*& in, const std::uint8_t* end,
                                         OutBuffer& out) {
    if (cut_waiting_) {
        cut_waiting_ = false;
        return start_next_part();
    }
    while (in < end) {
        if (kernels_.squeeze != nullptr) {
            // Up to the next write or cut, whichever comes first.
            auto budget = static_cast<std::int64_t>(out.room());
            // With the next cut at 1000 and 990 written, the kernel may put 10 characters at most.
            // The last part has no cut to stop for.
            if (part_index_ < last_part_index_) budget = std::min(budget, next_cut_at_ - written_);
            if (budget > 0) {
                const SqueezeStretch s =
                    kernels_.squeeze(in, end, pending_, out.data.data() + out.held,
                                     static_cast<std::size_t>(budget));
                in += s.taken;
                out.held += static_cast<std::int32_t>(s.put);
                written_ += static_cast<std::int64_t>(s.put);
                pending_ = s.pending;
                if (s.put > 0) {
                    if (const auto step = due(out)) return *step;
                }
                if (in == end) break;
            }
        }
        const std::uint8_t c = *in++;
        if (packed::ends_text(c)) return Step::end;
        // For "aab" the second 'a' turns the held one into 0xD2 and nothing stays pending, then
        // 'b' is held back. The empty value -1 equals no byte.
        if (pending_ == c) {
            const int symbol = part_format::pair_symbol(c);
            if (symbol < 0) return Step::bad_pair;
            out.put(static_cast<std::uint8_t>(symbol));
            ++written_;
            pending_ = -1;
        } else {
            if (pending_ >= 0) {
                out.put(static_cast<std::uint8_t>(pending_));
                ++written_;
            }
            pending_ = c;
        }
        // A step puts at most one character, so checking after each one is enough to keep `out`
        // from overflowing.
        if (const auto step = due(out)) return *step;
    }
    return Step::need_input;
}

}  // namespace textparts
