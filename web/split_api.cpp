// The page's split: the fit check, the set written in the same pass, and single parts made
// again from the resume points that pass takes. The cores run through their drivers, chained
// in memory (encoder to squeezer); the worker hands over the file's slices and takes the
// parts (web/page_io.hpp).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/set_code.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/squeezer_driver.hpp"
#include "sets/file_names.hpp"
#include "sets/fit.hpp"
#include "sets/set_count.hpp"
#include "sets/size_levels.hpp"
#include "web/page_answer.hpp"
#include "web/page_io.hpp"
#include "web/page_names.hpp"
#include "web/page_recovery.hpp"
#include "web/set_messages.hpp"

namespace textparts::web {

namespace {

OutBuffer g_text;
OutBuffer g_parts_out;

// Every part of a set, for PageParts.
constexpr std::int32_t kAllParts = -1;

// The squeezer's sink for the split: each part goes to the page under its name; with `only`
// a part number, that part alone, and the split stops (a failed sink) once it is whole.
// `from` is the part the squeezer is in when it starts.
class PageParts {
  public:
    PageParts(const NameText& set_name, std::int32_t only, std::int32_t from)
        : set_name_(set_name), only_(only), index_(from) {}

    bool write(OutBuffer& out) {
        if (only_ == kAllParts) recovery_take(out.data.data(), static_cast<std::size_t>(out.held));
        if (wanted()) return sink_write(out);
        out.held = 0;
        return true;
    }
    bool next_part(std::int64_t index) {
        if (only_ == kAllParts) recovery_next_part();
        index_ = static_cast<std::int32_t>(index);
        if (only_ != kAllParts && index_ > only_) return false;
        if (wanted()) sink_open(index_, part_name(set_name_, index_));
        return true;
    }
    bool write_bytes(const std::uint8_t* data, std::size_t count) {
        if (only_ == kAllParts) recovery_take(data, count);
        if (wanted()) sink_write(data, count);
        return true;
    }
    [[nodiscard]] bool wanted() const { return only_ == kAllParts || index_ == only_; }
    [[nodiscard]] std::int32_t parts() const { return index_ + 1; }

  private:
    const NameText& set_name_;
    std::int32_t only_;
    std::int32_t index_;
};

using PartWriter = SqueezerDriver<PageParts>;

// Where a split stood at one of its encoder's writes, once the squeezer had taken it: a split
// that goes on from here with the file from `next_input` on makes the later parts as the
// whole split made them. The page keeps one point for each part and makes a part only when
// it is asked for, so that a set's text is never held.
struct ResumePoint {
    PackedEncoder encoder;
    PairSqueezer squeezer;
    double next_input;
};
// The page holds a point's bytes and hands them back, to this module or to another instance
// of it (its kernels are indices into the same function table).
static_assert(std::is_trivially_copyable_v<ResumePoint>);

// For each part, the last point taken while the squeezer was in it.
class ResumePoints {
  public:
    void clear() {
        for (auto& point : points_) point.reset();
    }
    void take(const PackedEncoder& encoder, const PairSqueezer& squeezer, std::int64_t next_input) {
        points_.at(static_cast<std::size_t>(squeezer.part_index()))
            .emplace(ResumePoint{encoder, squeezer, static_cast<double>(next_input)});
    }
    // Where part `index` is made from: the nearest point in a part before it, or none (the
    // set's start).
    [[nodiscard]] const ResumePoint* for_part(std::int32_t index) const {
        for (std::int32_t part = std::min<std::int32_t>(index, part_format::kMaxParts) - 1;
             part >= 0; --part) {
            if (const auto& point = points_[static_cast<std::size_t>(part)]) return &*point;
        }
        return nullptr;
    }

  private:
    std::array<std::optional<ResumePoint>, part_format::kMaxParts> points_{};
};
ResumePoints g_resume_points;

// The encoder's sink for a split: its text goes to the set's writer, and once take_points()
// has set `taking_point` (the encoder is there by then), a resume point is taken after each
// write.
class SplitFeed {
  public:
    explicit SplitFeed(PartWriter& writer) : writer_(writer) {}

    bool write(OutBuffer& text) {
        writer_.take(text.data.data(), text.data.data() + text.held);
        text.held = 0;
        if (taking_point) taking_point();
        return !writer_.failed();
    }
    [[nodiscard]] PartWriter& writer() { return writer_; }

    std::function<void()> taking_point;

  private:
    PartWriter& writer_;
};

template <typename Encoder>
void take_points(SplitFeed& feed, const Encoder& encoder, const PageSource& source) {
    feed.taking_point = [&feed, &encoder, &source] {
        // None while the encoder finishes: no input is left to go on from.
        if (encoder.next_input() == nullptr) return;
        g_resume_points.take(encoder.encoder(), feed.writer().squeezer(),
                             source.offset_of(encoder.next_input()));
    };
}

// The encoder's sink for the fit check: each piece of packed text goes to the count, and to
// the split `split` when there is one. It answers false, which stops the encoder, once
// not even the largest part size can hold the set in `max_parts` parts, unless the whole
// count is wanted for a size asked for.
class FitFeed {
  public:
    FitFeed(SetCount& count, std::int32_t max_parts, bool count_all, SplitFeed* split)
        : count_(count), max_parts_(max_parts), count_all_(count_all), split_(split) {}

    bool write(OutBuffer& text) {
        count_.add(text.data.data(), text.data.data() + text.held);
        if (split_ != nullptr) (void)split_->write(text);
        text.held = 0;
        // The count so far never falls, so it can stop the pass early.
        return count_all_ || count_.parts_for(kLargestPartSize) <= max_parts_;
    }

  private:
    SetCount& count_;
    std::int32_t max_parts_;
    bool count_all_;
    SplitFeed* split_;
};

// The fit check's pass, feeding the split `split` as well when there is one, with its
// resume points taken.
std::int32_t plan_split(const char* base_name, std::int32_t part_size, std::int32_t max_parts,
                        SplitFeed* split) {
    const NameText set_name = set_name_at_characters(base_name).name;
    const auto header_length = static_cast<std::int64_t>(make_header("0000", set_name).length);
    SetCount count(header_length);
    if (!open_source({})) return answer(kUnreadable, "The file can't be read.");
    g_text.held = 0;
    FitFeed feed(count, max_parts, part_size > 0, split);
    EncoderDriver encoder(g_text, feed);
    PageSource source;
    if (split != nullptr) take_points(*split, encoder, source);
    // Ends early (the feed's answer) once not even the largest size holds the set.
    const bool counted = encoder.drive(source) == EncoderDriver<FitFeed>::End::ok;
    Fit found;
    if (counted) {
        found = fit(count.counted(), max_parts, SizeChoice{part_size == 0, part_size});
        // Automatic goes past the levels to the smallest size that fits, as tparts' -s auto.
        if (part_size == 0 && found.part_size == 0 && automatic_size(found) > 0) {
            found.part_size = automatic_size(found);
            found.parts = found.smallest_size_parts;
        }
    } else {
        found.parts = std::int64_t{max_parts} + 1;
    }
    const auto as_int32 = [](std::int64_t n) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
    };
    if (found.part_size > 0) {
        g_answer.part_size = as_int32(found.part_size);
        g_answer.parts = as_int32(found.parts);
        return answer(kOk, {});
    }
    g_answer.part_size = as_int32(found.smallest_size);
    g_answer.parts = as_int32(found.smallest_size_parts);
    return answer(kDoesNotFit, messages::does_not_fit(part_size, as_int32(found.parts), max_parts,
                                                      g_answer.part_size, g_answer.parts));
}

// The size the fit check will most likely choose: the one asked for, or the smallest level
// that holds the longest packed text a file of `file_size` bytes can give, which is the
// answer for bytes without runs or pairs. 0 when no level does.
std::int32_t likely_part_size(const char* base_name, std::int32_t part_size, std::int32_t max_parts,
                              std::int64_t file_size) {
    if (part_size > 0) return part_size;
    const auto header_length = static_cast<std::int64_t>(
        make_header("0000", set_name_at_characters(base_name).name).length);
    return static_cast<std::int32_t>(
        fit(longest_count_for(header_length, file_size), max_parts, SizeChoice{}).part_size);
}

// One set being written, all of it or the part `only`: from its start, where the first
// part and its header are open, or from a resume point.
class SetWriter {
  public:
    SetWriter(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
              const std::uint8_t* code, std::int32_t only)
        : set_name_(set_name_at_characters(base_name).name),
          header_(make_header({reinterpret_cast<const char*>(code), kSetCodeLength}, set_name_)),
          parts_(set_name_, only, 0),
          writer_(part_size, part_limit, static_cast<std::int64_t>(header_.length), g_parts_out,
                  parts_) {
        g_parts_out.held = 0;
        if (parts_.wanted()) {
            sink_open(0, part_name(set_name_, 0));
            sink_write(header_.bytes.data(), header_.length);
            if (only == kAllParts) recovery_take(header_.bytes.data(), header_.length);
        }
    }
    SetWriter(const char* base_name, const std::uint8_t* code, std::int32_t only,
              const ResumePoint& from)
        : set_name_(set_name_at_characters(base_name).name),
          header_(make_header({reinterpret_cast<const char*>(code), kSetCodeLength}, set_name_)),
          parts_(set_name_, only, static_cast<std::int32_t>(from.squeezer.part_index())),
          writer_(g_parts_out, parts_, from.squeezer) {
        g_parts_out.held = 0;
    }
    SetWriter(const SetWriter&) = delete;
    SetWriter& operator=(const SetWriter&) = delete;

    PartWriter& writer() { return writer_; }
    // After the text: closes the set (or ends the part asked for); the answer, with the number
    // of parts.
    std::int32_t finish() {
        if (writer_.finish() == PartWriter::End::bad_pair) {
            return answer(kBadSet, "The packed text holds a pair that has no symbol.");
        }
        g_answer.parts = parts_.parts();
        return answer(kOk, {});
    }

  private:
    const NameText set_name_;
    const HeaderBytes header_;
    PageParts parts_;
    PartWriter writer_;
};

// Encodes the file into `set`, the encoder going on from `from`.
std::int32_t write_set(SetWriter& set, const PackedEncoder& from, bool with_points) {
    if (!open_source({})) return answer(kUnreadable, "The file can't be read.");
    g_text.held = 0;
    SplitFeed feed(set.writer());
    EncoderDriver encoder(g_text, feed, from);
    PageSource source;
    if (with_points) take_points(feed, encoder, source);
    // Ends early (the feed's answer) when the squeezer met a pair without a symbol, or when
    // the part asked for is whole.
    (void)encoder.drive(source);
    return set.finish();
}

}  // namespace

}  // namespace textparts::web

using namespace textparts;
using namespace textparts::web;

extern "C" {

// The Most parts field, read as tparts reads -n/--max-parts: a whole number from 1 to the
// part limit. kOk and the number in tp_answer_parts, or kBadSet. Only plain decimal digits
// are taken: tparts would read a leading 0 as octal and 0x as hex, which no person means.
std::int32_t tp_parse_most_parts(const char* text) {
    const std::string_view given(text);
    std::int32_t value = 0;
    const bool digits =
        !given.empty() && given.size() <= 3 && given.front() != '0' &&
        std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        for (const char c : given) value = value * 10 + (c - '0');
    }
    if (!digits || value > part_format::kMaxParts) {
        return answer(kBadSet, "The most parts must be a whole number from 1 to " +
                                   std::to_string(part_format::kMaxParts) + ".");
    }
    g_answer.parts = value;
    return answer(kOk, {});
}

// The fit check: one in-memory pass over the file to split. With `part_size` 0 the answer
// is the smallest level that fits `max_parts`, past the levels the smallest size that does;
// otherwise whether `part_size` fits. When it
// does not fit, the smallest size that does is offered, as tparts offers it. tp_answer_part_size()
// and tp_answer_parts() give the size chosen (or offered) and its number of parts.
std::int32_t tp_split_plan(const char* base_name, std::int32_t part_size, std::int32_t max_parts) {
    return plan_split(base_name, part_size, max_parts, nullptr);
}

// Writes the set: each part through tp_sink_open and tp_sink_write, the same bytes and
// names as a split job with this part size, part limit and set code. Takes the resume points
// of tp_resume_point, and codes the parts into the recovery parts tp_recovery_plan planned.
std::int32_t tp_split(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
                      const std::uint8_t* code) {
    g_resume_points.clear();
    SetWriter set(base_name, part_size, part_limit, code, kAllParts);
    return write_set(set, PackedEncoder(), true);
}

// Where the last split (tp_split, or tp_plan_and_split with kOk) can make part `index` again
// from: a point of tp_resume_point_size() bytes, or none (0) for the file's start; and where
// in the file the source then starts.
const ResumePoint* tp_resume_point(std::int32_t index) {
    return g_resume_points.for_part(index);
}
std::int32_t tp_resume_point_size() {
    return sizeof(ResumePoint);
}
double tp_resume_point_offset(const ResumePoint* point) {
    return point == nullptr ? 0 : point->next_input;
}

// Writes part `index` of the set tp_split writes with these arguments, alone: from `point`,
// the bytes of a resume point of that split (with the source opened at its offset), or with
// `point` 0 from the file's start.
std::int32_t tp_split_part(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
                           const std::uint8_t* code, std::int32_t index,
                           const std::uint8_t* point) {
    if (point == nullptr) {
        SetWriter set(base_name, part_size, part_limit, code, index);
        return write_set(set, PackedEncoder(), false);
    }
    // Any point, overwritten with the page's bytes (trivially copyable).
    ResumePoint from{PackedEncoder(), PairSqueezer(part_size, part_limit, 0), 0};
    std::memcpy(&from, point, sizeof from);
    SetWriter set(base_name, code, index, from);
    return write_set(set, from.encoder, false);
}

// The fit check and, in the same pass, the split at the size it will most likely choose
// for a file of `file_size` bytes: the answers of tp_split_plan, except that with kOk the set
// has been written as tp_split writes it with that size, while kSplitAgain says it fits at
// another size (tp_answer_part_size()): what was written is void, and tp_split makes the set.
std::int32_t tp_plan_and_split(const char* base_name, std::int32_t part_size,
                               std::int32_t max_parts, const std::uint8_t* code, double file_size) {
    const std::int32_t guess =
        likely_part_size(base_name, part_size, max_parts, static_cast<std::int64_t>(file_size));
    if (guess == 0) {
        const std::int32_t plan = plan_split(base_name, part_size, max_parts, nullptr);
        return plan == kOk ? kSplitAgain : plan;
    }
    g_resume_points.clear();
    SetWriter set(base_name, guess, max_parts, code, kAllParts);
    SplitFeed split(set.writer());
    const std::int32_t plan = plan_split(base_name, part_size, max_parts, &split);
    if (plan != kOk) return plan;
    if (g_answer.part_size != guess) return kSplitAgain;
    // With a pair that has no symbol tp_split gives the answer.
    return set.finish() == kOk ? kOk : kSplitAgain;
}

}  // extern "C"
