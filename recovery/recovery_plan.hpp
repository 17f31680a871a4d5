#pragma once

// What every face decides alike about a split's recovery parts: how many a --recovery
// choice asks for, whether the set can have them, the layout and the manifest's fields, the
// end of the coding once the last part's length is known, and the parity a recovery part
// carries. tparts and the page both plan through it, so that they make the same parts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recovery/manifest.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {

// A number of recovery parts, or a percentage of the data parts (rounded up).
struct RecoveryChoice {
    static constexpr int kMaxCount = RecoveryLayout::kMaxRecoveryParts;
    static constexpr int kMaxPercent = 1000;

    int count = 0;    // 0: no recovery parts, unless a percentage is given
    int percent = 0;  // 0: `count` is the number

    [[nodiscard]] bool asked() const { return count > 0 || percent > 0; }
    // The recovery parts for a set of `data_parts`: the percentage rounded up, and never
    // fewer than two, since one recovery part can never rebuild a whole part.
    [[nodiscard]] int parts_for(int data_parts) const;
    // As the user wrote it: "3" or "10%".
    [[nodiscard]] std::string text() const;
};

// "N" (1-100) or "P%" (1-1000), plain decimal digits; false for anything else.
bool read_recovery_choice(std::string_view text, RecoveryChoice& choice);

// What a split knows of its set before the first part is written.
struct RecoverySetFacts {
    int data_parts = 0;
    std::uint32_t part_size = 0;
    std::string_view set_name;
    std::string_view set_code;
    std::string_view file_name;
};

enum class PlanFault : std::uint8_t {
    none,
    too_many_parts,      // the choice asks for more than RecoveryLayout::kMaxRecoveryParts
    space_in_set_name,   // a space in the header is no character, and would shift the code
    file_name_too_long,  // longer than the manifest carries
    layout,              // see RecoveryPlan::layout_fault
    memory,              // the parity streams would need more than the face's budget
};

struct RecoveryPlan {
    PlanFault fault = PlanFault::none;
    LayoutFault layout_fault = LayoutFault::none;
    int wanted = 0;                        // the recovery parts the choice asks for
    int parity_streams = 0;                // once the layout is made
    std::size_t memory = 0;                // the parity the split holds: parity_streams * S bytes
    std::optional<RecoveryLayout> layout;  // with fault none
    // Every field but the last part's length (counted whole until it is written), the
    // file's size and its SHA-256, and the part SHA-256 values.
    Manifest manifest;
};

RecoveryPlan plan_recovery(const RecoveryChoice& choice, const RecoverySetFacts& facts,
                           std::size_t memory_budget);

// After the last data part's characters: pads it with zero bytes to the part size (zeros add
// nothing to the parity, but the encoder was planned before the part's length was known),
// finishes the encoder and answers the layout with the last part's true length; nothing when
// the parts were not those planned for (`parts_seen` data parts, the last of
// `last_characters`).
std::optional<RecoveryLayout> finish_recovery_coding(RecoveryEncoder& encoder,
                                                     const RecoveryLayout& planned, int parts_seen,
                                                     std::size_t last_characters);

// Hands recovery part `index`'s stretch of the parity streams, laid end to end, to `writer`
// (a RecoveryPartWriter).
template <typename Writer>
void take_recovery_parity(Writer& writer, const RecoveryLayout& layout,
                          const RecoveryEncoder& encoder, int index) {
    std::uint64_t at = layout.parity_offset(index);
    std::uint64_t left = layout.parity_length(index);
    while (left > 0) {
        const auto stream = static_cast<int>(at / layout.part_size());
        const auto within = static_cast<std::size_t>(at % layout.part_size());
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(left), layout.part_size() - within);
        writer.take_parity(encoder.stream(stream).data() + within, count);
        at += count;
        left -= count;
    }
}

// "3 recovery parts: any 2 lost or damaged parts can be rebuilt", as split's summary, info,
// the help and the page say it.
std::string guarantee_words(int recovery_parts, int guarantee);

}  // namespace textparts::recovery
