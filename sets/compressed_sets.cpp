/*
 * Holds the naming rule and the size arithmetic that decide whether a set is, or should become, a
 * compressed one. A split asks next_piece how much to feed, reports its totals to after_piece,
 * which judges once at the probe, and lets at_end settle the result.
 */
#include "sets/compressed_sets.hpp"

#include <string>

namespace textparts {

CutSetName compressed_set_name(std::string_view base_name) {
    std::string name(base_name);
    name += kCompressedExtension;
    return set_name_at_characters(name);
}

bool is_compressed_set_name(std::string_view set_name) {
    // Strictly longer, so that "_gz" alone does not count and name_inside can't return an empty
    // name for a compressed set.
    return set_name.size() > kCompressedSetNameEnd.size() &&
           set_name.ends_with(kCompressedSetNameEnd);
}

bool is_compressed_set(std::string_view set_name, const std::uint8_t* first, std::size_t size) {
    constexpr std::uint8_t kGzipMagic[] = {0x1f, 0x8b};
    // The size is tested first, so the two bytes are read only when they are there.
    return size >= sizeof kGzipMagic && first[0] == kGzipMagic[0] && first[1] == kGzipMagic[1] &&
           is_compressed_set_name(set_name);
}

std::string_view name_inside(std::string_view compressed_set_name) {
    // The result is a view into the argument and lasts no longer than its characters.
    if (!is_compressed_set_name(compressed_set_name)) return compressed_set_name;
    return compressed_set_name.substr(0, compressed_set_name.size() - kCompressedSetNameEnd.size());
}

bool shrinks_enough(std::uint64_t original, std::uint64_t compressed) {
    // compressed <= original * 95 / 100, without the product's overflow.
    const std::uint64_t most = original / 100 * (100 - kLeastSavingPercent) +
                               original % 100 * (100 - kLeastSavingPercent) / 100;
    return compressed <= most;
}

std::uint64_t ShrinkCheck::next_piece(std::uint64_t taken, std::uint64_t piece) const {
    if (taken >= kShrinkProbeBytes) return piece;
    // After 262000 bytes a piece of 1000 is cut to 144, which lands on 262144.
    const std::uint64_t to_probe = kShrinkProbeBytes - taken;
    return piece < to_probe ? piece : to_probe;
}

ShrinkVerdict ShrinkCheck::after_piece(std::uint64_t taken, std::uint64_t stream_so_far) {
    if (always_ || probed_ || taken < kShrinkProbeBytes) return ShrinkVerdict::going_on;
    // Set before judging, so later pieces go on without a second verdict. An input shorter than
    // the probe is judged by at_end alone.
    probed_ = true;
    // The writer's block ended at the probe: the stream so far is all of the probe's bytes.
    return shrinks_enough(taken, stream_so_far) ? ShrinkVerdict::going_on : ShrinkVerdict::give_up;
}

ShrinkVerdict ShrinkCheck::at_end(std::uint64_t original, std::uint64_t compressed) const {
    if (always_ || shrinks_enough(original, compressed)) return ShrinkVerdict::compressed;
    return ShrinkVerdict::give_up;
}

}  // namespace textparts
