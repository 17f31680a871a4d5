/*
 * Judges a pile of data and recovery files as one set. judge_set() first picks the manifest to go
 * by, then assigns files to recovery parts and data parts, and last asks whether the lost parts
 * can be rebuilt. The steps share one SetJudgement and depend on their order: the judging needs
 * the chosen manifest and layout, and the rebuild needs the lost parts and the recovery holders.
 * Verdicts are indexed by file, holders by part, with -1 for a part nobody holds.
 */
#include "recovery/set_check.hpp"

#include <algorithm>
#include <memory>

namespace textparts::recovery {

namespace {

// Goes by content alone, so a file under a wrong number or name is still recognised; -1 means that
// its hash matches no part.
int part_of_hash(const Manifest& manifest, const DataFileSeen& seen) {
    for (int p = 0; p < manifest.data_parts; ++p) {
        if (manifest.part_sha256[static_cast<std::size_t>(p)] == seen.sha256) return p;
    }
    return -1;
}

// How well a manifest fits the files: the data files whose hash it holds and the recovery
// files that carry the same bytes.
int fit_of(const Manifest& manifest, const std::vector<std::uint8_t>& bytes,
           std::span<const DataFileSeen> data, std::span<const RecoveryFileSeen> recovery) {
    int fit = 0;
    for (const DataFileSeen& seen : data) fit += part_of_hash(manifest, seen) >= 0 ? 1 : 0;
    // The file the manifest came from counts itself here, so a candidate scores at least 1. Three
    // matching data files and two recovery files with the same bytes make 5.
    for (const RecoveryFileSeen& seen : recovery) fit += seen.manifest == bytes ? 1 : 0;
    return fit;
}

// The manifest of a recovery file read clean: of the first, unless another set's recovery
// parts stand among them, when it is the one that most files agree with.
void choose_manifest(std::span<const DataFileSeen> data, std::span<const RecoveryFileSeen> recovery,
                     SetJudgement& judged) {
    // Sized before the search, so that each recovery file has an entry even when no manifest is
    // found.
    judged.recovery.assign(recovery.size(), RecoveryJudged{});
    int best_fit = -1;
    for (std::size_t f = 0; f < recovery.size(); ++f) {
        // Only a file whose reading ended without a fault may supply the manifest.
        if (recovery[f].fault != RecoveryPartReader::Fault::none) continue;
        Manifest manifest;
        if (read_manifest(recovery[f].manifest, manifest).fault != ManifestFault::none) continue;
        const RecoveryShape shape{manifest.data_parts, manifest.recovery_parts, manifest.part_size,
                                  manifest.last_part_length,
                                  static_cast<std::uint32_t>(recovery[f].manifest.size())};
        auto layout = RecoveryLayout::make(shape);
        // A manifest that states another number of parity streams than its own shape yields can't
        // describe this layout.
        if (!layout || layout->parity_streams() != manifest.parity_streams) continue;
        const int fit = fit_of(manifest, recovery[f].manifest, data, recovery);
        // Only a strictly better fit replaces the choice, so a tie goes to the earlier file: fits
        // of 4, 4 and 6 choose the third, 4 and 4 the first.
        if (fit <= best_fit) continue;
        best_fit = fit;
        judged.manifest_from = static_cast<int>(f);
        judged.manifest = manifest;
        judged.layout = layout;
    }
}

// Needs the manifest and layout that choose_manifest() settled. Files read with a fault keep the
// verdict they started with; the others are handled in just one of the two passes.
void judge_recovery(std::span<const RecoveryFileSeen> recovery, SetJudgement& judged) {
    const int r = judged.layout->recovery_parts();
    judged.recovery_holder.assign(static_cast<std::size_t>(r), -1);
    const auto& chosen = recovery[static_cast<std::size_t>(judged.manifest_from)].manifest;
    // Files under their own number first, so that a copy elsewhere is the duplicate.
    for (const bool own_name : {true, false}) {
        for (std::size_t f = 0; f < recovery.size(); ++f) {
            const RecoveryFileSeen& seen = recovery[f];
            if (seen.fault != RecoveryPartReader::Fault::none) continue;
            // If one file named 5 and another named 2 both carry index 2, the one named 2 is
            // intact and the other the duplicate, whichever comes first in the list.
            if ((seen.named == seen.index) != own_name) continue;
            RecoveryJudged& verdict = judged.recovery[f];
            // The manifest bytes must be identical to the chosen ones. The range test also guards
            // the holder lookup below.
            if (seen.manifest != chosen || seen.index < 0 || seen.index >= r) {
                verdict.verdict = RecoveryVerdict::disagrees;
                continue;
            }
            verdict.index = seen.index;
            int& holder = judged.recovery_holder[static_cast<std::size_t>(seen.index)];
            if (holder >= 0) {
                verdict.verdict = RecoveryVerdict::duplicate;
            } else {
                verdict.verdict = RecoveryVerdict::intact;
                holder = static_cast<int>(f);
                // Counted once for each recovery part, so duplicates don't raise the guarantee.
                ++judged.intact_recovery;
            }
        }
    }
}

// Matches files to parts by hash in two passes, then explains the files that matched nothing, and
// finally lists the parts without a holder.
void judge_data(std::span<const DataFileSeen> data, SetJudgement& judged) {
    const Manifest& manifest = judged.manifest;
    const RecoveryLayout& layout = *judged.layout;
    judged.data.assign(data.size(), DataJudged{});
    judged.holder.assign(static_cast<std::size_t>(manifest.data_parts), -1);
    std::vector<int> parts(data.size());
    // The hashes are looked up once here, since the passes below use the result repeatedly.
    for (std::size_t f = 0; f < data.size(); ++f) parts[f] = part_of_hash(manifest, data[f]);
    // A part's file under its own name holds it before any copy of it elsewhere.
    for (const bool own_name : {true, false}) {
        for (std::size_t f = 0; f < data.size(); ++f) {
            const int part = parts[f];
            if (part < 0 || (data[f].named == part) != own_name) continue;
            DataJudged& verdict = judged.data[f];
            verdict.part = part;
            int& holder = judged.holder[static_cast<std::size_t>(part)];
            if (holder >= 0) {
                verdict.verdict = DataVerdict::duplicate;
            } else {
                // A file named 4 with the content of part 1 is swapped when no file holds part 1
                // yet, and a duplicate when one does.
                verdict.verdict = own_name ? DataVerdict::intact : DataVerdict::swapped;
                holder = static_cast<int>(f);
            }
        }
    }
    for (std::size_t f = 0; f < data.size(); ++f) {
        if (parts[f] >= 0) continue;
        const DataFileSeen& seen = data[f];
        DataJudged& verdict = judged.data[f];
        // Another set's file is told by its header, so one without a header can't be called
        // foreign. This comes before the length test, since a foreign file's length says nothing
        // about this set's parts.
        if (seen.header && (seen.set_code.view() != manifest.set_code.view() ||
                            seen.set_name.view() != manifest.set_name.view())) {
            verdict.verdict = DataVerdict::foreign;
        } else if (seen.named >= 0 && seen.named < manifest.data_parts &&
                   seen.characters < layout.data_length(seen.named)) {
            verdict.verdict = DataVerdict::truncated;
        } else {
            verdict.verdict = DataVerdict::damaged;
        }
    }
    // A part found under a wrong name has a holder and so isn't lost. The list comes out in
    // ascending order.
    for (int p = 0; p < manifest.data_parts; ++p) {
        if (judged.holder[static_cast<std::size_t>(p)] < 0) judged.lost.push_back(p);
    }
}

void judge_rebuild(SetJudgement& judged) {
    const RecoveryLayout& layout = *judged.layout;
    // The guarantee covers the worst case, while can_rebuild is about the parts really lost, so
    // the two can differ. With S = 1000, P = 2 and R = 4, losing recovery parts 0 and 1 makes the
    // guarantee 0, yet those two hold different halves of stream 0, so each codeword keeps its
    // symbol from stream 1.
    judged.guarantee = layout.guarantee(judged.intact_recovery);
    // With no part lost there is nothing to solve, so the answer is yes even without an intact
    // recovery part.
    if (judged.lost.empty()) {
        judged.can_rebuild = true;
        return;
    }
    const std::vector<bool> intact = judged.recovery_intact();
    // std::vector<bool> packs its values and has no bool array to point a span at, hence the copy.
    // The flags and the memory are declared before the rebuilder, so they outlive it.
    const auto flags = std::make_unique<bool[]>(intact.size());
    std::copy(intact.begin(), intact.end(), flags.get());
    std::vector<std::uint8_t> memory(Rebuilder::memory_for(layout, 1));
    const auto rebuilder = std::make_unique<Rebuilder>(
        layout, judged.lost, std::span<const bool>(flags.get(), intact.size()), memory, 0, 1);
    judged.can_rebuild = rebuilder->can_rebuild();
    judged.shortfall = rebuilder->shortfall();
}

}  // namespace

// Stricter than can_rebuild: a swapped file or a spare copy makes it false even when no part is
// lost. usable() is tested first because the layout is dereferenced after it.
bool SetJudgement::all_well() const {
    if (!usable() || !lost.empty() || intact_recovery != layout->recovery_parts()) return false;
    return std::all_of(data.begin(), data.end(),
                       [](const DataJudged& d) { return d.verdict == DataVerdict::intact; }) &&
           std::all_of(recovery.begin(), recovery.end(), [](const RecoveryJudged& r) {
               return r.verdict == RecoveryVerdict::intact;
           });
}

// One flag for each recovery part by its index, not for each file, as the rebuilder's input
// requires.
std::vector<bool> SetJudgement::recovery_intact() const {
    std::vector<bool> intact(recovery_holder.size());
    for (std::size_t r = 0; r < intact.size(); ++r) intact[r] = recovery_holder[r] >= 0;
    return intact;
}

SetJudgement judge_set(std::span<const DataFileSeen> data,
                       std::span<const RecoveryFileSeen> recovery) {
    SetJudgement judged;
    choose_manifest(data, recovery, judged);
    if (!judged.usable()) {
        // Without a manifest no file can be matched, but the caller still gets one entry for each
        // data file.
        judged.data.assign(data.size(), DataJudged{});
        return judged;
    }
    judge_recovery(recovery, judged);
    judge_data(data, judged);
    judge_rebuild(judged);
    return judged;
}

std::string_view data_verdict_words(DataVerdict verdict) {
    switch (verdict) {
        case DataVerdict::intact:
            return "intact";
        case DataVerdict::swapped:
            return "swapped";
        case DataVerdict::duplicate:
            return "duplicate";
        case DataVerdict::damaged:
            return "damaged";
        case DataVerdict::truncated:
            return "cut short";
        case DataVerdict::foreign:
            return "of another set";
    }
    // Reached only by a value outside the enumeration, which is then reported as damaged.
    return "damaged";
}

std::string_view recovery_verdict_words(RecoveryVerdict verdict) {
    switch (verdict) {
        case RecoveryVerdict::intact:
            return "intact";
        case RecoveryVerdict::damaged:
            return "damaged";
        case RecoveryVerdict::disagrees:
            return "of another set";
        case RecoveryVerdict::duplicate:
            return "duplicate";
    }
    // As with data verdicts, a value outside the enumeration reads as damaged.
    return "damaged";
}

}  // namespace textparts::recovery
