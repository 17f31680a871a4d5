/*
 * Works out how many whole parity streams a set's recovery parts can hold and which stretch of
 * them each part carries. check() tests the counts and lengths, then has sizes_for() do the
 * arithmetic; make() runs both again and stores the result, so a layout it returns holds only
 * sizes that passed. The sizes depend on the part size, the number of recovery parts and the
 * manifest length; the last data part's length is range-checked but doesn't change them.
 */
#include "recovery/recovery_layout.hpp"

#include <algorithm>

namespace textparts::recovery {

namespace {

// parity_streams doubles as the failure signal: 0 when the manifest leaves a part no room, -1 when
// all parts together hold less than one stream.
struct Sizes {
    int parity_streams = 0;
    std::uint32_t stride = 0;
};

// P: as many whole parity streams as R recovery parts of S characters hold.
Sizes sizes_for(const RecoveryShape& shape) {
    const std::uint64_t room = RecoveryLayout::payload_room(shape.part_size);
    const std::uint64_t overhead = RecoveryLayout::kPayloadOverhead + shape.manifest_length;
    if (room <= overhead) return {};
    const std::uint64_t capacity = room - overhead;
    const std::uint64_t total = capacity * static_cast<std::uint64_t>(shape.recovery_parts);
    // With S = 1000, a 200-byte manifest and R = 4, the room is 746, the capacity 540 and the
    // total 2160, which gives 2 streams and a stride of 2000 / 4 = 500.
    const std::uint64_t streams = total / shape.part_size;
    if (streams == 0) return {-1, 0};
    const std::uint64_t parity = streams * shape.part_size;
    const auto parts = static_cast<std::uint64_t>(shape.recovery_parts);
    // Rounded up so that R strides cover all the parity; as the parity is at most R * capacity,
    // the stride still fits one part.
    const std::uint64_t stride = (parity + parts - 1) / parts;
    return {static_cast<int>(std::min<std::uint64_t>(streams, 1000)),
            static_cast<std::uint32_t>(stride)};
}

}  // namespace

// The limits are written out in these texts, so a change to the class's constants has to be made
// here too.
std::string_view layout_fault_words(LayoutFault fault) {
    switch (fault) {
        case LayoutFault::none:
            return "fine";
        case LayoutFault::data_parts:
            return "a set with recovery parts has 1 to 100 data parts";
        case LayoutFault::recovery_parts:
            return "a set has 1 to 100 recovery parts";
        case LayoutFault::part_size:
            return "the part size is outside 49 to 500,000,000 characters";
        case LayoutFault::last_part_length:
            return "the last part is longer than the part size";
        case LayoutFault::no_room:
            return "a recovery part of this size has no room beside the set's manifest";
        case LayoutFault::too_few_bytes:
            return "the recovery parts are too few to carry one part's worth of parity";
        case LayoutFault::too_many_symbols:
            return "the data parts and parity streams exceed 255 symbols per codeword";
    }
    return "unknown";
}

std::uint64_t RecoveryLayout::payload_room(std::uint32_t characters) {
    // 4 + (4N + 5) / 3 <= S holds for N up to (3S - 15) / 4.
    if (characters < kMagic.size() + 5) return 0;
    return (3 * std::uint64_t{characters} - 15) / 4;
}

LayoutFault RecoveryLayout::check(const RecoveryShape& shape) {
    if (shape.data_parts < 1 || shape.data_parts > kMaxDataParts) return LayoutFault::data_parts;
    if (shape.recovery_parts < 1 || shape.recovery_parts > kMaxRecoveryParts) {
        return LayoutFault::recovery_parts;
    }
    if (shape.part_size < kMinPartSize || shape.part_size > kMaxPartSize) {
        return LayoutFault::part_size;
    }
    if (shape.last_part_length < 1 || shape.last_part_length > shape.part_size) {
        return LayoutFault::last_part_length;
    }
    // sizes_for() divides by S and R, so it has to come after the range checks above.
    const Sizes sizes = sizes_for(shape);
    if (sizes.parity_streams == 0) return LayoutFault::no_room;
    if (sizes.parity_streams < 0) return LayoutFault::too_few_bytes;
    if (shape.data_parts + sizes.parity_streams > kMaxSymbols) {
        return LayoutFault::too_many_symbols;
    }
    // Every recovery part carries at least one parity byte.
    const std::uint64_t parity =
        std::uint64_t{shape.part_size} * static_cast<std::uint64_t>(sizes.parity_streams);
    // Rounding the stride up can leave the last part empty: S = 49, a 24-byte manifest and R = 20
    // give one stream and a stride of 3, and 3 * 19 = 57 is past the 49 parity bytes.
    if (std::uint64_t{sizes.stride} * static_cast<std::uint64_t>(shape.recovery_parts - 1) >=
        parity) {
        return LayoutFault::too_few_bytes;
    }
    return LayoutFault::none;
}

std::optional<RecoveryLayout> RecoveryLayout::make(const RecoveryShape& shape) {
    if (check(shape) != LayoutFault::none) return std::nullopt;
    RecoveryLayout layout;
    layout.shape_ = shape;
    const Sizes sizes = sizes_for(shape);
    layout.parity_streams_ = sizes.parity_streams;
    layout.stride_ = sizes.stride;
    return layout;
}

std::uint32_t RecoveryLayout::parity_length(int recovery_part) const {
    const std::uint64_t begin = parity_offset(recovery_part);
    const std::uint64_t total = parity_total();
    // Past the end, total - begin would wrap around. 1000 parity bytes over 3 parts have a stride
    // of 334 and lengths of 334, 334 and 332.
    if (begin >= total) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(stride_, total - begin));
}

int RecoveryLayout::guarantee(int intact) const {
    // Clamping keeps the loss within 0 to R whatever count is passed. With P = 2 and R = 4, three
    // intact parts leave a guarantee of 1.
    const int lost = shape_.recovery_parts - std::clamp(intact, 0, shape_.recovery_parts);
    return std::max(0, parity_streams_ - lost);
}

}  // namespace textparts::recovery
