#include "cli/commands/split_recovery.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "cli/report/messages.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/input_file.hpp"
#include "cli/threads/background_hash.hpp"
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
        out.held = 0;
        return true;
    }

  private:
    std::vector<std::uint8_t>& text_;
};

std::string megabytes(std::size_t bytes) {
    return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

}  // namespace

std::string guarantee_words(int recovery_parts, int guarantee) {
    return counted(recovery_parts, "recovery part") + ": any " + std::to_string(guarantee) +
           (guarantee == 1 ? " lost or damaged part" : " lost or damaged parts") +
           " can be rebuilt";
}

struct RecoveryWriting::State {
    State(const RecoveryLayout& made, const recovery::Manifest& facts)
        : layout(made),
          manifest(facts),
          parity(RecoveryEncoder::memory_for(made, made.parity_streams())),
          encoder(made, 0, made.parity_streams(), parity) {
        part_hash.emplace();
    }

    void hash(const std::uint8_t* at, std::size_t length) {
        part_hash->update(Bytes(at, length));
        characters += length;
    }
    void end_hash() {
        if (number < manifest.data_parts) {
            manifest.part_sha256[static_cast<std::size_t>(number)] = part_hash->finish();
        }
        ++number;
        part_hash.emplace();
        last_characters = characters;
        characters = 0;
    }

    PartSink* parts = nullptr;
    RecoveryLayout layout;
    recovery::Manifest manifest;
    std::vector<std::uint8_t> parity;
    RecoveryEncoder encoder;
    // On a thread of its own, so that the hashing overlaps the coding and the writing.
    std::optional<BackgroundHash> part_hash;
    int number = 0;                   // the data part being written
    std::size_t characters = 0;       // of the data part being written
    std::size_t last_characters = 0;  // of the one before
};

RecoveryWriting::RecoveryWriting(std::unique_ptr<State> state) : state_(std::move(state)) {}
RecoveryWriting::~RecoveryWriting() = default;

std::unique_ptr<RecoveryWriting> RecoveryWriting::plan(const std::string& shown,
                                                       const RecoveryChoice& choice,
                                                       const RecoverySetFacts& facts) {
    const int wanted = choice.parts_for(facts.data_parts);
    const std::string asked =
        "--recovery " +
        (choice.percent > 0 ? std::to_string(choice.percent) + "%" : std::to_string(choice.count));
    if (wanted > RecoveryLayout::kMaxRecoveryParts) {
        complain_about(shown, asked + " would need " + std::to_string(wanted) +
                                  " recovery parts for " + counted(facts.data_parts, "part") +
                                  ", more than the limit of " +
                                  std::to_string(RecoveryLayout::kMaxRecoveryParts));
        return nullptr;
    }
    // The code takes each part's characters at their places; a space in the header is no
    // character, and would shift them.
    if (facts.set_name.find(' ') != std::string_view::npos) {
        complain_about(shown, asked +
                                  ": the set name holds a space, which recovery parts "
                                  "can't code yet (--name gives another)");
        return nullptr;
    }
    recovery::Manifest manifest;
    manifest.data_parts = facts.data_parts;
    manifest.recovery_parts = wanted;
    manifest.part_size = facts.part_size;
    // The last part's length is known once it is written; until then it counts as whole.
    manifest.last_part_length = facts.part_size;
    manifest.set_code = SetCode(facts.set_code);
    manifest.set_name = FixedString<recovery::Manifest::kMaxSetName>(facts.set_name);
    manifest.file_name = FixedString<recovery::Manifest::kMaxFileName>(facts.file_name);
    if (facts.file_name.size() > recovery::Manifest::kMaxFileName) {
        complain_about(shown, asked + ": the file name is longer than the " +
                                  std::to_string(recovery::Manifest::kMaxFileName) +
                                  " bytes recovery parts carry");
        return nullptr;
    }
    const auto length = static_cast<std::uint32_t>(
        recovery::manifest_length(facts.set_name.size(), facts.file_name.size(), facts.data_parts));
    const recovery::RecoveryShape shape{facts.data_parts, wanted, facts.part_size, facts.part_size,
                                        length};
    const recovery::LayoutFault fault = RecoveryLayout::check(shape);
    if (fault != recovery::LayoutFault::none) {
        complain_about(shown, asked + " (" + counted(wanted, "recovery part") + " of " +
                                  std::to_string(facts.part_size) + " characters): " +
                                  std::string(recovery::layout_fault_words(fault)) +
                                  "; ask for more recovery parts or a larger --size");
        return nullptr;
    }
    const RecoveryLayout layout = *RecoveryLayout::make(shape);
    const std::size_t memory = RecoveryEncoder::memory_for(layout, layout.parity_streams());
    if (memory > kRecoveryParityBudget) {
        complain_about(shown, asked + " would hold " + std::to_string(layout.parity_streams()) +
                                  " parity streams of " + std::to_string(facts.part_size) +
                                  " bytes in memory, " + megabytes(memory) +
                                  ", more than the split's " + megabytes(kRecoveryParityBudget) +
                                  "; ask for fewer recovery parts or a smaller --size");
        return nullptr;
    }
    manifest.parity_streams = layout.parity_streams();
    return std::unique_ptr<RecoveryWriting>(
        new RecoveryWriting(std::make_unique<State>(layout, manifest)));
}

void RecoveryWriting::pass_on_to(PartSink& parts) {
    state_->parts = &parts;
}

bool RecoveryWriting::write(Bytes bytes) {
    State& state = *state_;
    state.encoder.take(bytes.data(), bytes.data() + bytes.size());
    // A split's parts hold no CR, LF or space (plan() refuses a set name with one): their
    // bytes are their characters.
    state.hash(bytes.data(), bytes.size());
    return state.parts->write(bytes);
}

bool RecoveryWriting::next_part() {
    state_->encoder.end_part();
    state_->end_hash();
    return state_->parts->next_part();
}

int RecoveryWriting::recovery_parts() const {
    return state_->layout.recovery_parts();
}

int RecoveryWriting::guarantee() const {
    return state_->layout.guarantee(state_->layout.recovery_parts());
}

std::vector<std::string> RecoveryWriting::names(const std::string& prefix) const {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(recovery_parts()));
    for (int r = 0; r < recovery_parts(); ++r) names.push_back(recovery_part_file_name(prefix, r));
    return names;
}

bool RecoveryWriting::write_beside(const std::string& shown, PartFiles& files,
                                   const std::string& prefix, std::uint64_t file_size,
                                   const platform::Sha256::Digest& file_sha256) {
    State& state = *state_;
    state.end_hash();
    // The last part counts as padded with zero bytes up to the part size; zeros add nothing
    // to the parity, but the encoder was planned before the part's length was known.
    static constexpr std::array<std::uint8_t, 4096> kZeros{};
    for (std::size_t left = state.layout.part_size() -
                            std::min<std::size_t>(state.last_characters, state.layout.part_size());
         left > 0;) {
        const std::size_t count = std::min(left, kZeros.size());
        state.encoder.take(kZeros.data(), kZeros.data() + count);
        left -= count;
    }
    state.encoder.end_part();
    recovery::RecoveryShape shape = state.layout.shape();
    shape.last_part_length = static_cast<std::uint32_t>(state.last_characters);
    const std::optional<RecoveryLayout> made = RecoveryLayout::make(shape);
    if (state.encoder.finish() != RecoveryEncoder::Fault::none ||
        state.number != state.layout.data_parts() || !made ||
        made->parity_streams() != state.layout.parity_streams()) {
        // The count and the parts disagree: a fault of tparts itself, never a result.
        complain_about(shown,
                       "the parts are not those the recovery parts were planned for; "
                       "the set is removed");
        return false;
    }
    state.manifest.last_part_length = shape.last_part_length;
    state.manifest.file_size = file_size;
    state.manifest.file_sha256 = file_sha256;
    std::vector<std::uint8_t> manifest(recovery::kMaxManifestLength);
    manifest.resize(recovery::write_manifest(state.manifest, manifest));
    if (manifest.empty()) {
        complain_about(shown, "the recovery parts' manifest can't be written; the set is removed");
        return false;
    }
    const RecoveryLayout& layout = *made;
    const auto out = std::make_unique<OutBuffer>();
    std::vector<std::uint8_t> text;
    text.reserve(layout.part_size());
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        text.clear();
        TextSink sink(text);
        recovery::RecoveryPartWriter<TextSink> writer(*out, sink, layout, r, manifest);
        // The part's stretch of the parity streams laid end to end.
        std::uint64_t at = layout.parity_offset(r);
        std::uint64_t left = layout.parity_length(r);
        while (left > 0) {
            const auto stream = static_cast<int>(at / layout.part_size());
            const auto within = static_cast<std::size_t>(at % layout.part_size());
            const std::size_t count =
                std::min<std::size_t>(static_cast<std::size_t>(left), layout.part_size() - within);
            writer.take_parity(state.encoder.stream(stream).data() + within, count);
            at += count;
            left -= count;
        }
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

std::vector<std::string> older_recovery_parts(const std::string& prefix, std::string_view set_name,
                                              int from) {
    std::vector<std::string> older;
    const auto chunk = std::make_unique<Chunk>();
    for (int number = from; number < RecoveryLayout::kMaxRecoveryParts; ++number) {
        const std::string path = recovery_part_file_name(prefix, number);
        if (system::status_of_name(path).kind != system::FileKind::regular) continue;
        InputFile file;
        FileError error;
        if (!file.open(path, error) || !file.is_regular()) continue;
        const auto reader = std::make_unique<recovery::RecoveryPartReader>();
        std::int64_t got = 0;
        while ((got = file.read(*chunk, error)) > 0)
            reader->take(chunk->data(), chunk->data() + got);
        if (got == 0 && reader->finish() == recovery::RecoveryPartReader::Fault::none &&
            reader->index() == number && reader->manifest().set_name.view() == set_name) {
            older.push_back(path);
        }
    }
    return older;
}

}  // namespace textparts::cli
