/*
 * Makes a split's recovery parts while its data parts are being written. plan() settles the layout
 * or complains; after pass_on_to() has named the next sink, write() and next_part() feed the data
 * through the parity encoder and the hashes on its way there. write_beside() then closes the last
 * part, completes the manifest with facts known only at the end, and writes the recovery parts.
 * The calls share one State, which must see the data parts once, in order. Apart from that,
 * older_recovery_parts() looks for recovery files of the same set name that are already there.
 */
#include "cli/commands/split_recovery.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "cli/report/messages.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/input_file.hpp"
#include "cli/threads/part_hashes.hpp"
#include "recovery/manifest.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

using recovery::RecoveryEncoder;
using recovery::RecoveryLayout;

// A recovery part's text as its writer makes it, kept whole until it is written beside the
// parts.
class TextSink {
  public:
    explicit TextSink(std::vector<std::uint8_t>& text) : text_(text) {}
    bool write(OutBuffer& out) {
        text_.insert(text_.end(), out.data.data(), out.data.data() + out.held);
        // Without this reset the next call would append the same bytes again.
        out.held = 0;
        return true;
    }

  private:
    std::vector<std::uint8_t>& text_;
};

// Rounds up, so 1 byte shows as 1 MB and 1,000,001 bytes as 2 MB.
std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

}  // namespace

// What the coding keeps between calls. Members are built in the order they are declared, and the
// encoder is given `parity`, so `parity` must stay declared above it.
struct RecoveryWriting::State {
    State(const RecoveryLayout& made, const recovery::Manifest& facts)
        : layout(made),
          manifest(facts),
          parity(RecoveryEncoder::memory_for(made, made.parity_streams())),
          encoder(made, 0, made.parity_streams(), parity),
          part_hashes(static_cast<std::size_t>(facts.data_parts)) {}

    void hash(const std::uint8_t* at, std::size_t length) {
        part_hashes.update(Bytes(at, length));
        characters += length;
    }
    // Closes a data part, saving its length before the count restarts. After the last part
    // `number` is the count of parts: for three parts, two calls from next_part() and one from
    // write_beside() make 3.
    void end_hash() {
        part_hashes.end_part();
        ++number;
        last_characters = characters;
        characters = 0;
    }

    // Not owned, and null until pass_on_to(). write() and next_part() use it unchecked, so it must
    // be set before either is called.
    PartSink* parts = nullptr;
    RecoveryLayout layout;
    recovery::Manifest manifest;
    std::vector<std::uint8_t> parity;
    RecoveryEncoder encoder;
    // One thread for the whole split, so that the hashing overlaps the coding and the
    // writing.
    PartHashes part_hashes;
    int number = 0;                   // the data part being written
    std::size_t characters = 0;       // of the data part being written
    std::size_t last_characters = 0;  // of the one before
};

RecoveryWriting::RecoveryWriting(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete, because a unique_ptr can't delete an incomplete type.
RecoveryWriting::~RecoveryWriting() = default;

// The plan's fault picks the complaint, and each refusal returns null. Only a plan without a fault
// gets a State, so the parity memory isn't taken for a request that is refused.
std::unique_ptr<RecoveryWriting> RecoveryWriting::plan(const std::string& shown,
                                                       const RecoveryChoice& choice,
                                                       const RecoverySetFacts& facts) {
    const recovery::RecoveryPlan planned =
        recovery::plan_recovery(choice, facts, kRecoveryParityBudget);
    const std::string asked = "--recovery " + choice.text();
    switch (planned.fault) {
        case recovery::PlanFault::none:
            break;
        case recovery::PlanFault::too_many_parts:
            complain_about(shown, asked + " would need " + std::to_string(planned.wanted) +
                                      " recovery parts for " + counted(facts.data_parts, "part") +
                                      ", more than the limit of " +
                                      std::to_string(RecoveryLayout::kMaxRecoveryParts));
            return nullptr;
        case recovery::PlanFault::space_in_set_name:
            complain_about(shown, asked +
                                      ": the set name holds a space, which recovery parts "
                                      "can't code yet (--name gives another)");
            return nullptr;
        case recovery::PlanFault::file_name_too_long:
            complain_about(shown, asked + ": the file name is longer than the " +
                                      std::to_string(recovery::Manifest::kMaxFileName) +
                                      " bytes recovery parts carry");
            return nullptr;
        case recovery::PlanFault::layout:
            complain_about(shown,
                           asked + " (" + counted(planned.wanted, "recovery part") + " of " +
                               std::to_string(facts.part_size) + " characters): " +
                               std::string(recovery::layout_fault_words(planned.layout_fault)) +
                               "; ask for more recovery parts or a larger --size");
            return nullptr;
        case recovery::PlanFault::memory:
            complain_about(shown, asked + " would hold " + std::to_string(planned.parity_streams) +
                                      " parity streams of " + std::to_string(facts.part_size) +
                                      " bytes in memory, " + megabytes(planned.memory) +
                                      ", more than the split's " +
                                      megabytes(kRecoveryParityBudget) +
                                      "; ask for fewer recovery parts or a smaller --size");
            return nullptr;
    }
    // Only PlanFault::none comes this far, so the optional layout is taken as filled. State keeps
    // its own copies of both, since `planned` ends with this function.
    const RecoveryLayout& layout = *planned.layout;
    const recovery::Manifest& manifest = planned.manifest;
    return std::unique_ptr<RecoveryWriting>(
        new RecoveryWriting(std::make_unique<State>(layout, manifest)));
}

void RecoveryWriting::pass_on_to(PartSink& parts) {
    state_->parts = &parts;
}

// One call's bytes must belong to a single data part: the encoder and the hash learn of a boundary
// only from next_part(). The result is that of the sink behind.
bool RecoveryWriting::write(Bytes bytes) {
    State& state = *state_;
    // A split's parts hold no CR, LF or space (plan() refuses a set name with one): their
    // bytes are their characters, coded and hashed as they stand.
    state.encoder.take_characters(bytes.data(), bytes.data() + bytes.size());
    state.hash(bytes.data(), bytes.size());
    return state.parts->write(bytes);
}

// Belongs between data parts, not after the last one: write_beside() closes that one itself, and
// an extra call here would make the count of parts one too high.
bool RecoveryWriting::next_part() {
    state_->encoder.end_part();
    state_->end_hash();
    return state_->parts->next_part();
}

int RecoveryWriting::recovery_parts() const {
    return state_->layout.recovery_parts();
}

// Taken for the full number of recovery parts.
int RecoveryWriting::guarantee() const {
    return state_->layout.guarantee(state_->layout.recovery_parts());
}

// Numbers start at 0 and go through the same naming function as write_beside(), so these are the
// names it will write.
std::vector<std::string> RecoveryWriting::names(const std::string& prefix) const {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(recovery_parts()));
    for (int r = 0; r < recovery_parts(); ++r) names.push_back(recovery_part_file_name(prefix, r));
    return names;
}

// Runs once, after the last data part's bytes. False means the recovery parts are incomplete;
// those already written are not removed in this function.
bool RecoveryWriting::write_beside(const std::string& shown, PartFiles& files,
                                   const std::string& prefix, std::uint64_t file_size,
                                   const platform::Sha256::Digest& file_sha256) {
    State& state = *state_;
    // No next_part() follows the last part, so its hash and length are closed here, before the
    // digests are collected and `number` and `last_characters` are used.
    state.end_hash();
    const PartHashes::Digests hashes = state.part_hashes.finish();
    std::copy(hashes.kept.begin(), hashes.kept.end(), state.manifest.part_sha256.begin());
    // Holds what was really written against the plan: the number of parts and the length of the
    // last one come from the bytes that passed through write().
    const std::optional<RecoveryLayout> made = recovery::finish_recovery_coding(
        state.encoder, state.layout, state.number, state.last_characters);
    if (!made) {
        // The count and the parts disagree: a fault of tparts itself, never a result.
        complain_about(shown,
                       "the parts are not those the recovery parts were planned for; "
                       "the set is removed");
        return false;
    }
    state.manifest.last_part_length = made->shape().last_part_length;
    state.manifest.file_size = file_size;
    state.manifest.file_sha256 = file_sha256;
    // Sized for the longest manifest, then cut to the length written; a length of 0 leaves it
    // empty, which is the failure tested next.
    std::vector<std::uint8_t> manifest(recovery::kMaxManifestLength);
    manifest.resize(recovery::write_manifest(state.manifest, manifest));
    if (manifest.empty()) {
        complain_about(shown, "the recovery parts' manifest can't be written; the set is removed");
        return false;
    }
    // From here on the finished layout is used, not the planned one in State.
    const RecoveryLayout& layout = *made;
    const auto out = std::make_unique<OutBuffer>();
    std::vector<std::uint8_t> text;
    text.reserve(layout.part_size());
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        // One text buffer serves all the recovery parts in turn, so it is emptied before each; it
        // was reserved at the part size, the most a part may hold.
        text.clear();
        TextSink sink(text);
        recovery::RecoveryPartWriter<TextSink> writer(*out, sink, layout, r, manifest);
        recovery::take_recovery_parity(writer, layout, state.encoder, r);
        // finish() stands on the left so that it runs before the length is taken, and whatever it
        // still hands to the sink is counted.
        if (!writer.finish() || text.size() > layout.part_size()) {
            complain_about(shown,
                           "a recovery part came out longer than the part size; the set "
                           "is removed");
            return false;
        }
        if (!files.write_file_beside(recovery_part_file_name(prefix, r), text)) return false;
    }
    return true;
}

std::string RecoveryWriting::summary() const {
    return guarantee_words(recovery_parts(), guarantee());
}

// Tries each number from `from` up to the limit, so a gap in the numbering doesn't end the search.
// With `from` 3, parts 0 to 2 are never looked at. Files that can't be opened or read are passed
// over without a complaint.
std::vector<std::string> older_recovery_parts(const std::string& prefix, std::string_view set_name,
                                              int from) {
    std::vector<std::string> older;
    const auto chunk = std::make_unique<Chunk>();
    for (int number = from; number < RecoveryLayout::kMaxRecoveryParts; ++number) {
        const std::string path = recovery_part_file_name(prefix, number);
        // Asked by name first, so that something other than a regular file isn't opened; asked
        // again once open, because the name may have come to mean another file in between.
        if (system::status_of_name(path).kind != system::FileKind::regular) continue;
        InputFile file;
        FileError error;
        if (!file.open(path, error) || !file.is_regular()) continue;
        const auto reader = std::make_unique<recovery::RecoveryPartReader>();
        std::int64_t got = 0;
        while ((got = file.read(*chunk, error)) > 0)
            reader->take(chunk->data(), chunk->data() + got);
        // A file is listed only if it was read to its end, is a recovery part without fault,
        // carries the number its name gives and belongs to this set name. A read error leaves
        // `got` negative, and a renamed part fails on its index.
        if (got == 0 && reader->finish() == recovery::RecoveryPartReader::Fault::none &&
            reader->index() == number && reader->manifest().set_name.view() == set_name) {
            older.push_back(path);
        }
    }
    return older;
}

}  // namespace textparts::cli
