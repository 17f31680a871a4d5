// The page's join of a set with recovery parts beside it, in two calls around the SHA-256
// values the module has no way to make: the survey reads every recovery part and hands each
// data part file's characters to the page to hash, then the rebuild judges every file by its
// hash against the manifest (recovery/set_check.hpp, as tparts does), rebuilds the lost or
// damaged data parts from the intact files (recovery/rebuilder.hpp) and hands them to the
// page, which joins the set from the files that hold each part.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.hpp"
#include "parts/part_format.hpp"
#include "recovery/data_part_head.hpp"
#include "recovery/rebuilder.hpp"
#include "recovery/rebuilder_parity.hpp"
#include "recovery/recovery_part_text.hpp"
#include "recovery/set_check.hpp"
#include "sets/channel_part.hpp"
#include "sets/part_names.hpp"
#include "web/page_answer.hpp"
#include "web/page_io.hpp"
#include "web/set_messages.hpp"

namespace textparts::web {

namespace {

using recovery::DataVerdict;
using recovery::RecoveryVerdict;

// The answer of a survey that found no recovery part among the files: the join goes on
// without them.
constexpr std::int32_t kNoRecovery = 5;

// The page holds the rebuilt parts a few at a time, within what the split's parity may take
// (web/recovery_api.cpp): the page's memory does not grow. A pass over the intact files
// rebuilds budget / S of them (S: the part size), so L lost parts take ceil(L / that) passes;
// parts larger than the budget are left to tparts.
constexpr std::size_t kPageRebuildBudget = std::size_t{12} << 20;

// The files of the set with recovery parts, as the survey found them.
struct Survey {
    std::string prefix;
    std::vector<std::string> data_names;  // beside `data`
    std::vector<recovery::DataFileSeen> data;
    std::vector<std::string> recovery_names;  // beside `recovery`
    std::vector<recovery::RecoveryFileSeen> recovery;
    recovery::SetJudgement judged;
};
std::unique_ptr<Survey> g_survey;

// A piece of a part, turned in place by the channel's reading.
alignas(64) Chunk g_raw{};

// A file the page holds, in its slices, for the channel's reading.
class PageFile {
  public:
    explicit PageFile(std::string_view name) : name_(name) {}
    bool open() { return open_source(name_); }
    bool read_raw(std::span<std::uint8_t>& piece) {
        if (at_ == nullptr || at_ == slice_.end()) {
            (void)slice_.next();
            at_ = slice_.begin();
        }
        const std::size_t length = std::min(static_cast<std::size_t>(slice_.end() - at_),
                                            static_cast<std::size_t>(kChunkSize));
        if (length > 0) std::memcpy(g_raw.data(), at_, length);
        at_ += length;
        piece = {g_raw.data(), length};
        return true;
    }
    bool rewind_raw() {
        slice_ = PageSource();
        at_ = nullptr;
        return open();
    }

  private:
    std::string_view name_;
    PageSource slice_;
    const std::uint8_t* at_ = nullptr;
};

// A data part file's bytes as the channel turns them back, to `take`; a byte the channel
// refuses ends the part there (its hash then matches none). False when it can't be opened.
template <typename Take>
bool read_data_file(std::string_view name, bool first, Take take) {
    PageFile file(name);
    if (!file.open()) return false;
    ChannelPart channel;
    channel.begin(first);
    for (;;) {
        Bytes slice;
        const ChannelRead read = channel.next(file, slice);
        if (read != ChannelRead::bytes || slice.empty()) return read != ChannelRead::failed;
        take(slice.data(), slice.data() + slice.size());
    }
}

// A recovery part file whole into `reader`; false when it can't be opened.
bool read_recovery_file(std::string_view name, recovery::RecoveryPartReader& reader) {
    if (!open_source(name)) return false;
    PageSource slice;
    while (slice.next()) reader.take(slice.begin(), slice.end());
    return true;
}

// The names the page holds, one to a line.
std::vector<std::string_view> names_in(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        if (end > 0) names.push_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string part_name(const Survey& survey, int part) {
    return part_file_name(survey.prefix, part);
}

// What the recovery parts found wrong beside the lost parts: files taken by their hash, and
// recovery parts left out. Each a sentence.
std::string other_findings(const Survey& survey) {
    const recovery::SetJudgement& judged = survey.judged;
    std::string text;
    for (std::size_t f = 0; f < judged.data.size(); ++f) {
        const recovery::DataJudged& d = judged.data[f];
        if (d.verdict == DataVerdict::swapped) {
            text += " " + survey.data_names[f] + " holds part " + part_number_text(d.part) +
                    " by its hash, and was taken as " + part_name(survey, d.part) + ".";
        } else if (d.verdict == DataVerdict::duplicate) {
            text += " " + survey.data_names[f] + " is another copy of " +
                    part_name(survey, d.part) + ", and was left out.";
        } else if (d.verdict != DataVerdict::intact) {
            text += " " + survey.data_names[f] + " is " +
                    std::string(recovery::data_verdict_words(d.verdict)) + ".";
        }
    }
    for (std::size_t f = 0; f < judged.recovery.size(); ++f) {
        const RecoveryVerdict verdict = judged.recovery[f].verdict;
        if (verdict == RecoveryVerdict::intact) continue;
        text += " The recovery part " + survey.recovery_names[f] + " is " +
                std::string(recovery::recovery_verdict_words(verdict)) + ", and was not used.";
    }
    return text;
}

// Why the lost parts can't be rebuilt, and what would do it.
std::string cannot_rebuild(const Survey& survey) {
    const recovery::SetJudgement& judged = survey.judged;
    std::vector<std::string> lost;
    for (const int part : judged.lost) lost.push_back(part_name(survey, part));
    std::vector<std::string> recovery_missing;
    for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
        if (judged.recovery_holder[r] < 0) {
            recovery_missing.push_back(recovery_part_file_name(survey.prefix, static_cast<int>(r)));
        }
    }
    const int more = std::max(judged.shortfall.missing, 1);
    std::string text = "The recovery parts can't rebuild " + listed(lost) + ": " +
                       counted(lost.size(), "data part is", "data parts are") +
                       " lost or damaged, and " +
                       counted(static_cast<std::size_t>(judged.intact_recovery),
                               "intact recovery part rebuilds", "intact recovery parts rebuild") +
                       " any " + std::to_string(judged.guarantee) + ".";
    if (!recovery_missing.empty()) {
        text += " Missing or damaged among the recovery parts: " + listed(recovery_missing) + ".";
    }
    text += " It needs " + std::to_string(more) + " more of the parts named here, intact (" +
            (more == 1 ? "a data part or a recovery part" : "data parts or recovery parts") +
            "): find " + (more == 1 ? "it" : "them") + " and join again. Nothing was joined.";
    return text + other_findings(survey);
}

std::int32_t changed(std::string_view name) {
    return answer(kUnreadable, std::string(name) +
                                   " changed while it was read, or can't be read any more. "
                                   "Choose the files again.");
}

// One pass over the intact files for lost parts [first, first + count), each handed to the
// page under its own name as it is rebuilt.
std::int32_t rebuild_pass(const Survey& survey, std::size_t first, std::size_t count,
                          std::span<std::uint8_t> memory) {
    const recovery::SetJudgement& judged = survey.judged;
    const recovery::RecoveryLayout& layout = *judged.layout;
    const std::vector<bool> intact_flags = judged.recovery_intact();
    const auto intact = std::make_unique<bool[]>(intact_flags.size());
    std::copy(intact_flags.begin(), intact_flags.end(), intact.get());
    const auto rebuilder = std::make_unique<recovery::Rebuilder>(
        layout, judged.lost, std::span<const bool>(intact.get(), intact_flags.size()), memory,
        first, count);
    if (!rebuilder->can_rebuild()) return answer(kBadSet, cannot_rebuild(survey));
    for (int part = 0; part < layout.data_parts(); ++part) {
        const int holder = judged.holder[static_cast<std::size_t>(part)];
        if (holder < 0) continue;
        const std::string& name = survey.data_names[static_cast<std::size_t>(holder)];
        rebuilder->begin_data(part);
        if (!read_data_file(name, part == 0,
                            [&](const std::uint8_t* begin, const std::uint8_t* end) {
                                rebuilder->take(begin, end);
                            }) ||
            !rebuilder->end_source()) {
            return changed(name);
        }
    }
    recovery::RebuilderParity parity(*rebuilder);
    for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
        const int holder = judged.recovery_holder[r];
        if (holder < 0) continue;
        const std::string& name = survey.recovery_names[static_cast<std::size_t>(holder)];
        rebuilder->begin_recovery(static_cast<int>(r));
        const auto reader = std::make_unique<recovery::RecoveryPartReader>(&parity);
        if (!read_recovery_file(name, *reader) ||
            reader->finish() != recovery::RecoveryPartReader::Fault::none ||
            !rebuilder->end_source()) {
            return changed(name);
        }
    }
    if (!rebuilder->complete()) return changed(survey.data_names.front());
    for (std::size_t t = 0; t < count; ++t) {
        const int part = judged.lost[first + t];
        const std::span<const std::uint8_t> characters = rebuilder->rebuilt(t);
        sink_open(part, part_name(survey, part));
        sink_write(characters.data(), characters.size());
    }
    return kOk;
}

std::string hex_of(const recovery::Sha256& digest) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

// What the join is given after the rebuild: per part, its name, a tab and the file that
// holds it (nothing where the page holds the rebuilt part), one to a line; the file's
// SHA-256 and original name.
void answer_set(const Survey& survey) {
    const recovery::SetJudgement& judged = survey.judged;
    std::string holders;
    for (std::size_t part = 0; part < judged.holder.size(); ++part) {
        const int holder = judged.holder[part];
        holders += part_name(survey, static_cast<int>(part)) + '\t';
        if (holder >= 0) holders += survey.data_names[static_cast<std::size_t>(holder)];
        holders += '\n';
    }
    g_answer.name = holders;
    g_answer.digest = hex_of(judged.manifest.file_sha256);
    const std::string_view original = judged.manifest.file_name.view();
    g_answer.set_name = messages::name_problem(original).empty() ? std::string(original) : "";
    g_answer.size = static_cast<std::int64_t>(judged.manifest.file_size);
}

std::int32_t rebuild(Survey& survey, const std::uint8_t* digests) {
    for (std::size_t f = 0; f < survey.data.size(); ++f) {
        std::memcpy(survey.data[f].sha256.data(), digests + 32 * f, 32);
    }
    survey.judged = recovery::judge_set(survey.data, survey.recovery);
    const recovery::SetJudgement& judged = survey.judged;
    if (!judged.usable()) {
        std::string why;
        for (std::size_t f = 0; f < survey.recovery.size(); ++f) {
            why += (f == 0 ? "" : ", ") + survey.recovery_names[f] + " " +
                   (survey.recovery[f].fault == recovery::RecoveryPartReader::Fault::none
                        ? std::string("carries a manifest that fits no set")
                        : std::string("is damaged"));
        }
        // The set is joined without them, from its data part files.
        g_answer.name.clear();
        for (const std::string& name : survey.data_names) g_answer.name += name + '\n';
        return answer(kNoRecovery,
                      "No recovery part could be read (" + why + "), so none was used.");
    }
    answer_set(survey);
    g_answer.parts = static_cast<std::int32_t>(judged.lost.size());
    if (judged.lost.empty()) {
        return answer(kOk, "The recovery parts were not needed." + other_findings(survey));
    }
    if (!judged.can_rebuild) return answer(kBadSet, cannot_rebuild(survey));
    const recovery::RecoveryLayout& layout = *judged.layout;
    if (recovery::Rebuilder::memory_for(layout, 1) > kPageRebuildBudget) {
        return answer(kBadSet, "The recovery parts could rebuild the lost parts, but one part of " +
                                   std::to_string(layout.part_size()) +
                                   " characters takes more than the " +
                                   std::to_string((kPageRebuildBudget + 999'999) / 1'000'000) +
                                   " MB the page rebuilds in. Join the set with tparts join." +
                                   other_findings(survey));
    }
    const std::size_t per_pass =
        std::clamp<std::size_t>(kPageRebuildBudget / layout.part_size(), 1, judged.lost.size());
    std::vector<std::uint8_t> memory(recovery::Rebuilder::memory_for(layout, per_pass));
    for (std::size_t first = 0; first < judged.lost.size(); first += per_pass) {
        const std::size_t count = std::min(per_pass, judged.lost.size() - first);
        if (const std::int32_t made = rebuild_pass(survey, first, count, memory); made != kOk) {
            return made;
        }
    }
    std::vector<std::string> rebuilt;
    for (const int part : judged.lost) rebuilt.push_back(part_name(survey, part));
    answer_set(survey);
    return answer(
        kOk, "Rebuilt " + listed(rebuilt) + " from the recovery parts." + other_findings(survey));
}

// Reads the recovery parts among `names`, and hands each data part file of their set to the
// page as its characters (sink index: its place among the data files).
std::int32_t survey(std::string_view list) {
    g_survey.reset();
    auto found = std::make_unique<Survey>();
    const std::vector<std::string_view> names = names_in(list);
    for (const std::string_view name : names) {
        PartName part;
        if (!read_recovery_part_name(name, part)) continue;
        if (found->recovery_names.empty()) found->prefix = part.prefix;
        if (part.prefix != found->prefix) continue;
        found->recovery_names.emplace_back(name);
        recovery::RecoveryFileSeen& seen = found->recovery.emplace_back();
        seen.named = part.number;
    }
    if (found->recovery_names.empty()) return answer(kNoRecovery, {});
    for (std::size_t f = 0; f < found->recovery_names.size(); ++f) {
        const auto reader = std::make_unique<recovery::RecoveryPartReader>();
        if (!read_recovery_file(found->recovery_names[f], *reader)) {
            return answer(kUnreadable, found->recovery_names[f] + " can't be read.");
        }
        recovery::RecoveryFileSeen& seen = found->recovery[f];
        seen.fault = reader->finish();
        if (seen.fault == recovery::RecoveryPartReader::Fault::none) {
            seen.index = reader->index();
            const auto bytes = reader->manifest_bytes();
            seen.manifest.assign(bytes.begin(), bytes.end());
        }
    }
    for (const std::string_view name : names) {
        PartName part;
        if (read_recovery_part_name(name, part) || !read_part_name(name, part) ||
            part.prefix != found->prefix) {
            continue;
        }
        const auto index = static_cast<std::int32_t>(found->data.size());
        recovery::DataFileSeen& seen = found->data.emplace_back();
        found->data_names.emplace_back(name);
        seen.named = part.number;
        recovery::DataPartHead head;
        recovery::CharacterGather gather;
        sink_open(index, name);
        const auto consume = [&](const std::uint8_t* characters, std::size_t count) {
            seen.characters += count;
            head.take(characters, count);
            sink_write(characters, count);
        };
        if (!read_data_file(name, part.number == 0,
                            [&](const std::uint8_t* begin, const std::uint8_t* end) {
                                gather.feed(begin, end, consume);
                            })) {
            return answer(kUnreadable, std::string(name) + " can't be read.");
        }
        gather.flush(consume);
        head.read_into(seen);
    }
    g_answer.parts = static_cast<std::int32_t>(found->data.size());
    g_answer.set_name = found->prefix;
    g_survey = std::move(found);
    return answer(kOk, {});
}

}  // namespace

}  // namespace textparts::web

using namespace textparts;
using namespace textparts::web;

extern "C" {

// The first half of a join with recovery parts: with no recovery part among `names` (one to
// a line), 5 and nothing else; otherwise reads them, and writes each data part file of their
// set through the sink as its characters (CR, LF and spaces left out, a part saved again as
// UTF-8 read as its bytes), for the page to hash: kOk with their number (tp_answer_parts).
std::int32_t tp_recovery_survey(const char* names) {
    return survey(names);
}

// The second half, given the SHA-256 of each data part file the survey wrote (32 bytes each,
// in its order): judges the set, and rebuilds its lost or damaged data parts through the
// sink (index: the part's number), a few at a time in at most 12 MiB. kOk with the sentence
// of what it did (tp_message), the number rebuilt (tp_answer_parts), per part the file that
// name, a tab and the file that holds it, nothing for a rebuilt one (tp_answer_name, one
// to a line), the file's SHA-256
// (tp_answer_digest), size and original name (tp_answer_set_name); kBadSet with what is
// missing; 5 when no recovery part could be used (tp_message says why, tp_answer_name lists
// the set's data part files, one to a line).
std::int32_t tp_recovery_rebuild(const std::uint8_t* digests) {
    if (!g_survey) return answer(kBadSet, "No recovery parts were read for this join.");
    const std::unique_ptr<Survey> survey = std::move(g_survey);
    return rebuild(*survey, digests);
}

}  // extern "C"
