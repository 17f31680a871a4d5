/*
 * Builds parity streams incrementally: each run of characters is multiplied by its data part's
 * coefficients and added to all the streams of this pass at the same offset. Both take calls lead
 * to add(), which keeps the position within the current part, and end_part() moves on to the next.
 * The first fault sticks and stops all further coding, so a caller may check only the result of
 * finish().
 */
#include "recovery/recovery_encoder.hpp"

#include <algorithm>

#include "recovery/erasure_code.hpp"

namespace textparts::recovery {

RecoveryEncoder::RecoveryEncoder(const RecoveryLayout& layout, int first, int count,
                                 std::span<std::uint8_t> parity)
    : layout_(layout), first_(first), count_(count), parity_(parity) {
    const auto k = static_cast<std::size_t>(layout.data_parts());
    const auto rows = static_cast<std::size_t>(count);
    std::vector<std::uint8_t> matrix(rows * k);
    std::vector<std::uint8_t> scratch((k + static_cast<std::size_t>(first) + rows) * k);
    erasure_code::parity_rows(layout.data_parts(), first, count, matrix, scratch);
    // One 32-byte table for each pair of data part and stream, built once here because every part
    // uses the same rows throughout the pass.
    tables_.resize(32 * k * rows);
    erasure_code::init_tables(layout.data_parts(), count, matrix.data(), tables_.data());
    outputs_.resize(rows);
    // add() sums into these streams, so they must start at zero.
    std::fill(parity_.begin(), parity_.end(), std::uint8_t{0});
}

void RecoveryEncoder::take(const std::uint8_t* begin, const std::uint8_t* end) {
    gather_.feed(begin, end,
                 [this](const std::uint8_t* at, std::size_t length) { add(at, length); });
}

void RecoveryEncoder::take_characters(const std::uint8_t* begin, const std::uint8_t* end) {
    // Characters still gathered from an earlier take() come before these, so they are coded first
    // to keep their offsets right.
    gather_.flush([this](const std::uint8_t* at, std::size_t length) { add(at, length); });
    if (begin != end) add(begin, static_cast<std::size_t>(end - begin));
}

void RecoveryEncoder::add(const std::uint8_t* characters, std::size_t length) {
    if (fault_ != Fault::none) return;
    if (part_ >= layout_.data_parts()) {
        fault_ = Fault::too_many_parts;
        return;
    }
    // offset_ stays within the part's length, so the subtraction can't wrap; a piece that is too
    // long is refused whole.
    if (length > layout_.data_length(part_) - offset_) {
        fault_ = Fault::part_too_long;
        return;
    }
    for (int row = 0; row < count_; ++row) {
        outputs_[static_cast<std::size_t>(row)] =
            parity_.data() + std::size_t{layout_.part_size()} * static_cast<std::size_t>(row) +
            offset_;
    }
    // part_ picks the coefficients. A part shorter than S adds nothing to the later codewords,
    // which is the same as padding it with zeros.
    erasure_code::add_source(static_cast<int>(length), layout_.data_parts(), count_, part_,
                             tables_.data(), characters, outputs_.data());
    offset_ += static_cast<std::uint32_t>(length);
}

void RecoveryEncoder::end_part() {
    // Gathered characters belong to this part, so they must be added before its length is checked
    // and part_ advances.
    gather_.flush([this](const std::uint8_t* at, std::size_t length) { add(at, length); });
    if (fault_ != Fault::none) return;
    if (part_ >= layout_.data_parts()) {
        fault_ = Fault::too_many_parts;
        return;
    }
    if (offset_ != layout_.data_length(part_)) {
        fault_ = Fault::part_too_short;
        return;
    }
    ++part_;
    offset_ = 0;
}

RecoveryEncoder::Fault RecoveryEncoder::finish() {
    gather_.flush([this](const std::uint8_t* at, std::size_t length) { add(at, length); });
    // A last part that was taken but not closed by end_part() also counts as missing: with K = 3,
    // part_ is still 2.
    if (fault_ == Fault::none && (part_ != layout_.data_parts() || offset_ != 0)) {
        fault_ = part_ < layout_.data_parts() ? Fault::too_few_parts : Fault::too_many_parts;
    }
    return fault_;
}

std::span<const std::uint8_t> RecoveryEncoder::stream(int stream) const {
    const std::size_t size = layout_.part_size();
    // Streams are stored from first_ on: with first_ = 4, stream 6 begins at 2 * S.
    return std::span<const std::uint8_t>(parity_).subspan(
        size * static_cast<std::size_t>(stream - first_), size);
}

}  // namespace textparts::recovery
