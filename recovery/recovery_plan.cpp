/*
 * Settles a split's recovery parts before any parity is computed and closes the coding afterwards.
 * read_recovery_choice() parses the request, and plan_recovery() turns it and the set's facts into
 * a layout and a partly filled manifest, or a fault. finish_recovery_coding() later takes the
 * planned layout and the encoder that was fed the data, and remakes the layout with the last
 * part's real length.
 */
#include "recovery/recovery_plan.hpp"

#include <array>

namespace textparts::recovery {

// A percentage, when set, wins over the count, which is returned as it stands. 10% of 25 parts is
// (250 + 99) / 100 = 3; 10% of 5 parts rounds up to 1 and is raised to 2.
int RecoveryChoice::parts_for(int data_parts) const {
    if (percent == 0) return count;
    const std::int64_t wanted = (std::int64_t{data_parts} * percent + 99) / 100;
    return static_cast<int>(std::max<std::int64_t>(wanted, 2));
}

std::string RecoveryChoice::text() const {
    return percent > 0 ? std::to_string(percent) + "%" : std::to_string(count);
}

bool read_recovery_choice(std::string_view text, RecoveryChoice& choice) {
    const bool percent = !text.empty() && text.back() == '%';
    const std::string_view digits = percent ? text.substr(0, text.size() - 1) : text;
    const int most = percent ? RecoveryChoice::kMaxPercent : RecoveryChoice::kMaxCount;
    // Four digits are enough for 1000 and keep the value far from overflowing an int. A lone "%"
    // leaves no digits and is refused.
    const bool digits_only =
        !digits.empty() && digits.size() <= 4 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_only) return false;
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    // Zero is refused in both forms. `choice` is written only after this test, so a refused text
    // leaves it as it was.
    if (value < 1 || value > most) return false;
    choice = percent ? RecoveryChoice{0, value} : RecoveryChoice{value, 0};
    return true;
}

RecoveryPlan plan_recovery(const RecoveryChoice& choice, const RecoverySetFacts& facts,
                           std::size_t memory_budget) {
    RecoveryPlan plan;
    plan.wanted = choice.parts_for(facts.data_parts);
    // A refused plan keeps what was filled in so far, such as `wanted`, but has no layout.
    const auto refuse = [&plan](PlanFault fault) {
        plan.fault = fault;
        return plan;
    };
    // 1000% of 20 data parts, for instance, asks for 200.
    if (plan.wanted > RecoveryLayout::kMaxRecoveryParts) return refuse(PlanFault::too_many_parts);
    if (facts.set_name.find(' ') != std::string_view::npos) {
        return refuse(PlanFault::space_in_set_name);
    }
    if (facts.file_name.size() > Manifest::kMaxFileName) {
        return refuse(PlanFault::file_name_too_long);
    }
    Manifest& manifest = plan.manifest;
    manifest.data_parts = facts.data_parts;
    manifest.recovery_parts = plan.wanted;
    manifest.part_size = facts.part_size;
    // The true length isn't known yet, so the last part is counted as full. The number of parity
    // streams doesn't depend on it, so the later correction leaves that number unchanged.
    manifest.last_part_length = facts.part_size;
    manifest.set_code = SetCode(facts.set_code);
    manifest.set_name = FixedString<Manifest::kMaxSetName>(facts.set_name);
    manifest.file_name = FixedString<Manifest::kMaxFileName>(facts.file_name);
    // The length follows from the two names and the number of parts alone, so it is known before
    // any hash is.
    const auto length = static_cast<std::uint32_t>(
        manifest_length(facts.set_name.size(), facts.file_name.size(), facts.data_parts));
    const RecoveryShape shape{facts.data_parts, plan.wanted, facts.part_size, facts.part_size,
                              length};
    plan.layout_fault = RecoveryLayout::check(shape);
    if (plan.layout_fault != LayoutFault::none) return refuse(PlanFault::layout);
    // make() accepts what check() accepted for the same shape, so the optional holds a value.
    const RecoveryLayout layout = *RecoveryLayout::make(shape);
    plan.parity_streams = layout.parity_streams();
    plan.memory = RecoveryEncoder::memory_for(layout, layout.parity_streams());
    if (plan.memory > memory_budget) return refuse(PlanFault::memory);
    manifest.parity_streams = layout.parity_streams();
    plan.layout = layout;
    return plan;
}

std::optional<RecoveryLayout> finish_recovery_coding(RecoveryEncoder& encoder,
                                                     const RecoveryLayout& planned, int parts_seen,
                                                     std::size_t last_characters) {
    static constexpr std::array<std::uint8_t, 4096> kZeros{};
    // Pads in blocks of up to 4096: S = 10,000 with a last part of 1,000 takes 4096, 4096 and 808
    // zeros. The min() keeps an overlong last part from wrapping the subtraction; make() refuses
    // that length below, as it does a length of 0.
    for (std::size_t left =
             planned.part_size() - std::min<std::size_t>(last_characters, planned.part_size());
         left > 0;) {
        const std::size_t count = std::min(left, kZeros.size());
        encoder.take(kZeros.data(), kZeros.data() + count);
        left -= count;
    }
    // The padding belongs to the last part, so the part is ended only after it.
    encoder.end_part();
    RecoveryShape shape = planned.shape();
    shape.last_part_length = static_cast<std::uint32_t>(last_characters);
    const std::optional<RecoveryLayout> made = RecoveryLayout::make(shape);
    // The encoder's finish() stands first in the chain so that it runs whatever the other tests
    // would say.
    if (encoder.finish() != RecoveryEncoder::Fault::none || parts_seen != planned.data_parts() ||
        !made || made->parity_streams() != planned.parity_streams()) {
        return std::nullopt;
    }
    return made;
}

std::string guarantee_words(int recovery_parts, int guarantee) {
    // Only 1 takes the singular, so 0 reads "any 0 lost or damaged parts".
    return std::to_string(recovery_parts) +
           (recovery_parts == 1 ? " recovery part" : " recovery parts") + ": any " +
           std::to_string(guarantee) +
           (guarantee == 1 ? " lost or damaged part" : " lost or damaged parts") +
           " can be rebuilt";
}

}  // namespace textparts::recovery
