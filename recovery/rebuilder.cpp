/*
 * Plans, for each range of codeword positions, how the lost data parts follow from the intact
 * symbols, then adds every source's share into the output buffer as its bytes arrive. The
 * constructor checks its arguments and runs plan(), which fixes the stretches that add() later
 * looks up. Each source then goes through a begin call, take() and end_source(), one source at a
 * time. Since contributions are summed, the order of the sources doesn't matter, but rebuilt()
 * holds finished characters only once complete() is true.
 */
#include "recovery/rebuilder.hpp"

#include <algorithm>

#include "recovery/erasure_code.hpp"

namespace textparts::recovery {

Rebuilder::Rebuilder(const RecoveryLayout& layout, std::span<const int> lost,
                     std::span<const bool> intact, std::span<std::uint8_t> rebuilt,
                     std::size_t first, std::size_t count)
    : layout_(layout),
      lost_(lost.begin(), lost.end()),
      intact_(intact.begin(), intact.end()),
      rebuilt_(rebuilt) {
    const int k = layout_.data_parts();
    // Clamping keeps the window inside `lost`: with 5 lost parts, first = 3 and count = kAll give
    // first_ = 3 and count_ = 2. A `first` at or past the end gives count_ = 0, which leaves the
    // object invalid, as does an empty `lost`.
    first_ = std::min(first, lost_.size());
    count_ = std::min(count, lost_.size() - first_);
    valid_ = count_ > 0 && static_cast<int>(intact_.size()) == layout_.recovery_parts() &&
             rebuilt_.size() >= memory_for(layout_, count_);
    for (std::size_t i = 0; valid_ && i < lost_.size(); ++i) {
        // Strictly ascending order is what the binary searches on lost_ rely on, and it rules out
        // duplicates, which would make plan() ask for more parity than is needed.
        valid_ = lost_[i] >= 0 && lost_[i] < k && (i == 0 || lost_[i] > lost_[i - 1]);
    }
    if (!valid_) return;
    // add() accumulates into this memory, so whatever the caller left there would end up in the
    // result.
    std::fill(rebuilt_.begin(), rebuilt_.end(), std::uint8_t{0});
    const int sources = k + layout_.recovery_parts();
    taken_.assign(static_cast<std::size_t>(sources), false);
    started_ = taken_;
    // 32 bytes of table per coefficient; add() codes one source at a time, so count_ coefficients
    // are enough.
    tables_.resize(32 * count_);
    outputs_.resize(count_);
    plan();
}

void Rebuilder::plan() {
    const int k = layout_.data_parts();
    const int p = layout_.parity_streams();
    const std::uint32_t size = layout_.part_size();
    const auto l = lost_.size();
    // A stretch begins at codeword 0 and wherever a recovery part begins within a stream.
    std::vector<std::uint32_t> firsts{0};
    // With S = 1000 and parity offsets 750, 1500 and 2250, the remainders are 750, 500 and 250, so
    // the sorted stretches begin at 0, 250, 500 and 750.
    for (int r = 1; r < layout_.recovery_parts(); ++r) {
        firsts.push_back(static_cast<std::uint32_t>(layout_.parity_offset(r) % size));
    }
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());

    const auto ku = static_cast<std::size_t>(k);
    std::vector<std::uint8_t> all_rows(static_cast<std::size_t>(p) * ku);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(k + p) * ku);
    // These must be the same rows the encoder multiplied by, so both sides get them from
    // parity_rows(). Row i holds the K coefficients of stream i.
    erasure_code::parity_rows(k, 0, p, all_rows, scratch);
    std::vector<bool> is_lost(ku, false);
    for (int part : lost_) is_lost[static_cast<std::size_t>(part)] = true;

    std::vector<std::uint8_t> matrix(ku * ku);
    std::vector<std::uint8_t> inverse(ku * ku);
    for (std::size_t s = 0; s < firsts.size(); ++s) {
        Stretch stretch;
        stretch.first = firsts[s];
        const std::uint32_t end = s + 1 < firsts.size() ? firsts[s + 1] : size;
        std::vector<int> streams;
        for (int stream = 0; stream < p; ++stream) {
            const std::uint64_t byte =
                std::uint64_t{size} * static_cast<std::uint64_t>(stream) + stretch.first;
            // No recovery part begins inside a stretch, so the part holding a stream's first byte
            // here holds that stream for the whole stretch. With S = 1000 and a stride of 400,
            // stream 1 at codeword 200 is byte 1200, held by part 3.
            const auto holder = static_cast<std::size_t>(byte / layout_.stride());
            if (holder < intact_.size() && intact_[holder]) streams.push_back(stream);
        }
        stretch.intact_streams = static_cast<int>(streams.size());
        const int missing = static_cast<int>(l) - stretch.intact_streams;
        // Only a strictly larger lack replaces the record, so the first of equally bad stretches
        // is reported, and a surplus of parity (a negative number) leaves missing at 0.
        if (missing > shortfall_.missing)
            shortfall_ = {stretch.first, end - stretch.first, missing};
        const int columns = k + p;
        // A stretch with too little parity keeps -1 for all its sources, so add() passes over it
        // and never touches its empty coefficients.
        stretch.column.assign(static_cast<std::size_t>(columns), -1);
        if (missing <= 0) {
            // The K sources: the intact data parts, then the first L intact parity streams.
            std::size_t row = 0;
            // An intact data part contributes a unit row, as it is its own symbol. With K = 4 and
            // parts 1 and 3 lost, parts 0 and 2 take rows 0 and 1, and the first two intact
            // streams take rows 2 and 3. A source's row here is its column in the inverse, which
            // is what `column` records.
            for (int part = 0; part < k; ++part) {
                if (is_lost[static_cast<std::size_t>(part)]) continue;
                std::fill_n(matrix.begin() + static_cast<std::ptrdiff_t>(row * ku), ku, 0);
                matrix[row * ku + static_cast<std::size_t>(part)] = 1;
                stretch.column[static_cast<std::size_t>(part)] = static_cast<int>(row++);
            }
            for (std::size_t i = 0; i < l; ++i) {
                const auto stream = static_cast<std::size_t>(streams[i]);
                std::copy_n(all_rows.begin() + static_cast<std::ptrdiff_t>(stream * ku), ku,
                            matrix.begin() + static_cast<std::ptrdiff_t>(row * ku));
                stretch.column[ku + stream] = static_cast<int>(row++);
            }
            if (!erasure_code::invert(matrix.data(), inverse.data(), k)) {
                // A Cauchy code's square submatrices are never singular.
                valid_ = false;
                return;
            }
            // Lost part t is row lost_[t] of the inverse; keep those rebuilt, column after
            // column.
            stretch.coefficients.resize(ku * count_);
            // One source's coefficients for all rebuilt parts lie side by side, so add() can hand
            // them over as one run: with count_ = 2, column 3 occupies entries 6 and 7.
            for (std::size_t column = 0; column < ku; ++column) {
                for (std::size_t t = 0; t < count_; ++t) {
                    stretch.coefficients[column * count_ + t] =
                        inverse[static_cast<std::size_t>(lost_[first_ + t]) * ku + column];
                }
            }
        }
        stretches_.push_back(std::move(stretch));
    }
}

bool Rebuilder::begin_data(int part) {
    // Refuses while another source is open. A source counts as started even if it later ends
    // short, because its bytes are already in the sums; a second attempt needs a new Rebuilder.
    if (!valid_ || source_ >= 0 || part < 0 || part >= layout_.data_parts() ||
        std::binary_search(lost_.begin(), lost_.end(), part) ||
        started_[static_cast<std::size_t>(part)]) {
        return false;
    }
    source_ = part;
    started_[static_cast<std::size_t>(source_)] = true;
    source_is_data_ = true;
    at_ = 0;
    overrun_ = false;
    return true;
}

bool Rebuilder::begin_recovery(int part) {
    if (!valid_ || source_ >= 0 || part < 0 || part >= layout_.recovery_parts() ||
        !intact_[static_cast<std::size_t>(part)] ||
        started_[static_cast<std::size_t>(layout_.data_parts()) + static_cast<std::size_t>(part)]) {
        return false;
    }
    source_ = layout_.data_parts() + part;
    started_[static_cast<std::size_t>(source_)] = true;
    source_is_data_ = false;
    at_ = 0;
    overrun_ = false;
    return true;
}

void Rebuilder::take(const std::uint8_t* begin, const std::uint8_t* end) {
    if (source_ < 0) return;
    if (source_is_data_) {
        gather_.feed(begin, end, [this](const std::uint8_t* at, std::size_t length) {
            add_characters(at, length);
        });
    } else {
        // Parity bytes bypass the gatherer: they are binary, so one that equals CR, LF or a space
        // is still data.
        add_parity(begin, static_cast<std::size_t>(end - begin));
    }
}

void Rebuilder::add_characters(const std::uint8_t* bytes, std::size_t length) {
    // at_ never passes the part's length, so the subtraction can't wrap. A piece that would run
    // over is dropped whole, and overrun_ makes end_source() answer false.
    if (length > layout_.data_length(source_) - at_) {
        overrun_ = true;
        return;
    }
    add(source_, static_cast<std::uint32_t>(at_), bytes, length);
    at_ += length;
}

void Rebuilder::add_parity(const std::uint8_t* bytes, std::size_t length) {
    const int part = source_ - layout_.data_parts();
    if (length > layout_.parity_length(part) - at_) {
        overrun_ = true;
        return;
    }
    // Cut where the bytes pass from one parity stream to the next.
    const std::uint32_t size = layout_.part_size();
    while (length > 0) {
        // With S = 1000, a part starting at offset 1500 and a piece of 800 bytes, the first 500 go
        // to stream 1 from codeword 500 and the other 300 to stream 2 from codeword 0.
        const std::uint64_t byte = layout_.parity_offset(part) + at_;
        const auto stream = static_cast<int>(byte / size);
        const auto codeword = static_cast<std::uint32_t>(byte % size);
        const std::size_t here = std::min<std::size_t>(length, size - codeword);
        add(source_of_stream(stream), codeword, bytes, here);
        bytes += here;
        length -= here;
        at_ += here;
    }
}

void Rebuilder::add(int source, std::uint32_t codeword, const std::uint8_t* bytes,
                    std::size_t length) {
    const std::size_t l = count_;
    // Find the stretch of the first codeword, then go on stretch by stretch.
    auto stretch = std::upper_bound(stretches_.begin(), stretches_.end(), codeword,
                                    [](std::uint32_t c, const Stretch& s) { return c < s.first; });
    --stretch;
    while (length > 0) {
        const std::uint32_t end =
            stretch + 1 != stretches_.end() ? (stretch + 1)->first : layout_.part_size();
        const std::size_t here = std::min<std::size_t>(length, end - codeword);
        const int column = stretch->column[static_cast<std::size_t>(source)];
        // Parity beyond the first L intact streams has no column; its bytes are skipped here but
        // still count towards the source's length.
        if (column >= 0) {
            erasure_code::init_tables(
                1, static_cast<int>(l),
                stretch->coefficients.data() + static_cast<std::size_t>(column) * l,
                tables_.data());
            for (std::size_t t = 0; t < l; ++t) {
                outputs_[t] = rebuilt_.data() + std::size_t{layout_.part_size()} * t + codeword;
            }
            erasure_code::add_source(static_cast<int>(here), 1, static_cast<int>(l), 0,
                                     tables_.data(), bytes, outputs_.data());
        }
        bytes += here;
        length -= here;
        codeword += static_cast<std::uint32_t>(here);
        ++stretch;
    }
}

bool Rebuilder::end_source() {
    if (source_ < 0) return false;
    if (source_is_data_) {
        // The gatherer may still hold characters; they must be added before the length is compared
        // and while source_ still names their part.
        gather_.flush(
            [this](const std::uint8_t* at, std::size_t length) { add_characters(at, length); });
    }
    const std::uint64_t length = source_is_data_
                                     ? layout_.data_length(source_)
                                     : layout_.parity_length(source_ - layout_.data_parts());
    const bool full = !overrun_ && at_ == length;
    taken_[static_cast<std::size_t>(source_)] = full;
    source_ = -1;
    return full;
}

// Every intact recovery part has to be taken in full, even one whose streams the plan doesn't use.
bool Rebuilder::complete() const {
    if (!can_rebuild() || source_ >= 0) return false;
    for (int part = 0; part < layout_.data_parts(); ++part) {
        if (!std::binary_search(lost_.begin(), lost_.end(), part) &&
            !taken_[static_cast<std::size_t>(part)]) {
            return false;
        }
    }
    for (int part = 0; part < layout_.recovery_parts(); ++part) {
        if (intact_[static_cast<std::size_t>(part)] &&
            !taken_[static_cast<std::size_t>(layout_.data_parts()) +
                    static_cast<std::size_t>(part)]) {
            return false;
        }
    }
    return true;
}

// `which` must be below count_; it isn't checked. Each part has S bytes of room, and the span is
// cut to the part's own length, so a shorter last part comes without its tail.
std::span<const std::uint8_t> Rebuilder::rebuilt(std::size_t which) const {
    return std::span<const std::uint8_t>(rebuilt_).subspan(
        std::size_t{layout_.part_size()} * which, layout_.data_length(lost_[first_ + which]));
}

}  // namespace textparts::recovery
