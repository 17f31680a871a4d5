// The page's recovery parts: planned by the rule tparts plans by (recovery/recovery_plan.hpp),
// coded from the data parts' bytes while tp_split writes them, and written through the
// page's sink once the worker hands over the SHA-256 values the module has no way to make
// (the page hashes the parts and the file in JavaScript, with hash-wasm).

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/chunk.hpp"
#include "parts/header.hpp"
#include "recovery/recovery_part_text.hpp"
#include "recovery/recovery_plan.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"
#include "web/page_answer.hpp"
#include "web/page_io.hpp"
#include "web/page_names.hpp"
#include "web/page_recovery.hpp"

namespace textparts::web {

namespace {

using recovery::PlanFault;
using recovery::RecoveryEncoder;
using recovery::RecoveryLayout;

// The page's memory does not grow (web/CMakeLists.txt: 32 MB in all), so it holds less
// parity than tparts: 12 MiB, two parity streams of level 6 parts.
constexpr std::size_t kPageParityBudget = std::size_t{12} << 20;

struct PageRecovery {
    PageRecovery(const RecoveryLayout& made, const recovery::Manifest& facts)
        : layout(made),
          manifest(facts),
          parity(RecoveryEncoder::memory_for(made, made.parity_streams())),
          encoder(made, 0, made.parity_streams(), parity) {}

    RecoveryLayout layout;
    recovery::Manifest manifest;
    std::vector<std::uint8_t> parity;
    RecoveryEncoder encoder;
    int number = 0;              // the data part being written
    std::size_t characters = 0;  // of the data part being written
};
std::unique_ptr<PageRecovery> g_recovery;

// The page's sink, counting what a recovery part's writer hands it.
class RecoverySink {
  public:
    bool write(OutBuffer& out) {
        written += static_cast<std::size_t>(out.held);
        sink_write(out);
        return true;
    }
    std::size_t written = 0;
};

std::string plan_fault_words(const recovery::RecoveryPlan& plan, std::int32_t data_parts,
                             std::uint32_t part_size) {
    const std::string recovery_parts =
        std::to_string(plan.wanted) + (plan.wanted == 1 ? " recovery part" : " recovery parts");
    switch (plan.fault) {
        case PlanFault::too_many_parts:
            return "That would be " + recovery_parts + " for " + std::to_string(data_parts) +
                   " parts, more than the " + std::to_string(RecoveryLayout::kMaxRecoveryParts) +
                   " a set can have. Ask for fewer.";
        case PlanFault::space_in_set_name:
            return "The file's name holds a space, which recovery parts can't carry yet. Rename "
                   "the file, or split it without recovery parts.";
        case PlanFault::file_name_too_long:
            return "The file's name is longer than the " +
                   std::to_string(recovery::Manifest::kMaxFileName) +
                   " bytes recovery parts carry. Rename the file, or split it without recovery "
                   "parts.";
        case PlanFault::layout:
            return recovery_parts + " of " + std::to_string(part_size) +
                   " characters can't be made: " +
                   std::string(recovery::layout_fault_words(plan.layout_fault)) +
                   ". Ask for more recovery parts or a larger part size.";
        case PlanFault::memory:
            return recovery_parts + " of parts this size would need " +
                   std::to_string((plan.memory + 999'999) / 1'000'000) +
                   " MB, more than the page's " +
                   std::to_string((kPageParityBudget + 999'999) / 1'000'000) +
                   " MB. Ask for fewer recovery parts or a smaller part size, or use tparts.";
        case PlanFault::none:
            break;
    }
    return {};
}

}  // namespace

void recovery_take(const std::uint8_t* bytes, std::size_t count) {
    if (!g_recovery) return;
    // A split's parts hold no CR, LF or space (the plan refuses a set name with one): their
    // bytes are their characters.
    g_recovery->encoder.take(bytes, bytes + count);
    g_recovery->characters += count;
}

void recovery_next_part() {
    if (!g_recovery) return;
    g_recovery->encoder.end_part();
    ++g_recovery->number;
    g_recovery->characters = 0;
}

}  // namespace textparts::web

using namespace textparts;
using namespace textparts::web;

extern "C" {

// The Recovery parts field, read as tparts reads --recovery: a number from 1 to 100 or a
// percentage of the parts from 1% to 1000%. kOk, or kBadSet with the page's sentence.
std::int32_t tp_recovery_check(const char* text) {
    recovery::RecoveryChoice choice;
    if (!recovery::read_recovery_choice(text, choice)) {
        return answer(kBadSet, "The recovery parts must be a number from 1 to " +
                                   std::to_string(recovery::RecoveryChoice::kMaxCount) +
                                   ", or a percentage of the parts from 1% to " +
                                   std::to_string(recovery::RecoveryChoice::kMaxPercent) +
                                   "%, such as 3 or 10%.");
    }
    return answer(kOk, {});
}

// Plans the recovery parts `text` asks for beside the set the next tp_split writes with
// this name, code and part size in `data_parts` parts, and codes that split's parts. kOk
// with the number of recovery parts (tp_answer_parts) and the guarantee in words
// (tp_message), or kBadSet with the reason.
std::int32_t tp_recovery_plan(const char* text, const char* base_name, const std::uint8_t* code,
                              std::int32_t part_size, std::int32_t data_parts) {
    g_recovery.reset();
    recovery::RecoveryChoice choice;
    if (!recovery::read_recovery_choice(text, choice)) return tp_recovery_check(text);
    const NameText set_name = set_name_at_characters(base_name).name;
    const recovery::RecoverySetFacts facts{
        data_parts, static_cast<std::uint32_t>(part_size), set_name.view(),
        std::string_view(reinterpret_cast<const char*>(code), kSetCodeLength), base_name};
    const recovery::RecoveryPlan plan = recovery::plan_recovery(choice, facts, kPageParityBudget);
    if (plan.fault != PlanFault::none) {
        return answer(kBadSet, plan_fault_words(plan, data_parts, facts.part_size));
    }
    g_recovery = std::make_unique<PageRecovery>(*plan.layout, plan.manifest);
    const int recovery_parts = plan.layout->recovery_parts();
    g_answer.parts = recovery_parts;
    return answer(
        kOk, recovery::guarantee_words(recovery_parts, plan.layout->guarantee(recovery_parts)));
}

// After tp_split: writes the recovery parts through tp_sink_open and tp_sink_write, given
// each data part's SHA-256 (32 bytes each, in part order), the file's SHA-256 and its size.
// kOk with the number written, or kBadSet.
std::int32_t tp_recovery_write(const char* base_name, const std::uint8_t* part_digests,
                               const std::uint8_t* file_digest, double file_size) {
    const std::unique_ptr<PageRecovery> made = std::move(g_recovery);
    if (!made) return answer(kBadSet, "No recovery parts were planned for this split.");
    PageRecovery& state = *made;
    const std::optional<RecoveryLayout> layout = recovery::finish_recovery_coding(
        state.encoder, state.layout, state.number + 1, state.characters);
    if (!layout) {
        return answer(kBadSet, "The parts are not those the recovery parts were planned for.");
    }
    recovery::Manifest& manifest = state.manifest;
    manifest.last_part_length = layout->shape().last_part_length;
    manifest.file_size = static_cast<std::uint64_t>(file_size);
    std::memcpy(manifest.file_sha256.data(), file_digest, manifest.file_sha256.size());
    for (int part = 0; part < manifest.data_parts; ++part) {
        std::memcpy(manifest.part_sha256[static_cast<std::size_t>(part)].data(),
                    part_digests + 32 * part, 32);
    }
    std::vector<std::uint8_t> manifest_bytes(recovery::kMaxManifestLength);
    manifest_bytes.resize(recovery::write_manifest(manifest, manifest_bytes));
    if (manifest_bytes.empty()) {
        return answer(kBadSet, "The recovery parts' manifest can't be written.");
    }
    const std::string prefix = whole_characters(set_name_at_characters(base_name).name.view());
    const auto out = std::make_unique<OutBuffer>();
    for (int r = 0; r < layout->recovery_parts(); ++r) {
        sink_open(manifest.data_parts + r, recovery_part_file_name(prefix, r));
        RecoverySink sink;
        recovery::RecoveryPartWriter<RecoverySink> writer(*out, sink, *layout, r, manifest_bytes);
        recovery::take_recovery_parity(writer, *layout, state.encoder, r);
        if (!writer.finish() || sink.written > layout->part_size()) {
            return answer(kBadSet, "A recovery part came out longer than the part size.");
        }
    }
    g_answer.parts = layout->recovery_parts();
    return answer(kOk, {});
}

}  // extern "C"
