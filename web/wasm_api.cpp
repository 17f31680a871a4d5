// The page's C interface to the cores. Everything that drives a core (the loops over its
// Step answers) is in this file; the worker only hands over file slices and takes bytes.
// Files come in through the page's source (`tp_source_*`) and go out through its sink
// (`tp_sink_*`), both in web/wasm_imports.js.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "codec/decoder_core.hpp"
#include "codec/encoder_core.hpp"
#include "codec/output_name.hpp"
#include "common/chunk.hpp"
#include "common/digit_alphabet.hpp"
#include "parts/header.hpp"
#include "parts/pair_expander.hpp"
#include "parts/pair_squeezer.hpp"
#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "parts/set_name.hpp"
#include "settings/size_level.hpp"
#include "web/pending_text.hpp"
#include "web/set_messages.hpp"

extern "C" {
// Opens the file the page knows by `name` (the file to split: an empty name); false when
// there is none. Reading starts at its first byte.
bool tp_source_open(const char* name, std::size_t length);
// Up to `capacity` next bytes of the open file; 0 at its end.
std::int32_t tp_source_read(std::uint8_t* into, std::int32_t capacity);
// A new output file begins (a part, or the rebuilt file), then its bytes in order.
void tp_sink_open(std::int32_t index, const char* name, std::size_t length);
void tp_sink_write(const std::uint8_t* bytes, std::int32_t length);
}

namespace textparts::web {

namespace {

// Slices of the page's files are read into this, a few per call into the cores.
constexpr std::int32_t kSliceSize = 4 << 20;
alignas(64) std::array<std::uint8_t, kSliceSize> g_slice;

struct Slice {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

Slice read_slice() {
    const std::int32_t length = tp_source_read(g_slice.data(), kSliceSize);
    return {g_slice.data(), g_slice.data() + (length > 0 ? length : 0)};
}

bool open_source(std::string_view name) {
    return tp_source_open(name.data(), name.size());
}

void sink_open(std::int32_t index, std::string_view name) {
    tp_sink_open(index, name.data(), name.size());
}

void sink_write(const OutBuffer& out) {
    if (out.held > 0) tp_sink_write(out.data.data(), out.held);
}

void sink_write(const std::uint8_t* bytes, std::size_t length) {
    if (length > 0) tp_sink_write(bytes, static_cast<std::int32_t>(length));
}

// The last answer's text and figures, read by the worker after each call.
struct Answer {
    std::string message;
    std::string name;
    std::int64_t size = 0;
    std::int32_t part_size = 0;
    std::int32_t parts = 0;
};
Answer g_answer;

std::int32_t answer(std::int32_t code, std::string message) {
    g_answer.message = std::move(message);
    return code;
}

// Answers of the calls below.
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kDoesNotFit = 1;
constexpr std::int32_t kUnreadable = 2;
constexpr std::int32_t kBadSet = 3;

// ----- split -----------------------------------------------------------------------------

// The sizes the fit check tries when no size is given: the levels, smallest first.
constexpr std::int32_t kLevels = 9;

// Encodes the file to split and hands each piece of packed text to `take`, which answers
// false to stop. False when the file can't be opened.
template <class Take>
bool encode_source(OutBuffer& text, Take&& take) {
    if (!open_source({})) return false;
    text.held = 0;
    PackedEncoder encoder;
    for (Slice slice = read_slice(); slice.begin != slice.end; slice = read_slice()) {
        const std::uint8_t* next = slice.begin;
        while (encoder.encode(next, slice.end, text) == PackedEncoder::Step::flush) {
            if (!take(text)) return true;
            text.held = 0;
        }
    }
    for (PackedEncoder::Step step = PackedEncoder::Step::flush;
         step != PackedEncoder::Step::done;) {
        step = encoder.finish(text);
        if (!take(text)) return true;
        text.held = 0;
    }
    return true;
}

// Puts one piece of packed text through a squeezer. `write` takes part bytes, `cut` starts
// the next part; the answer is the squeezer's last step (need_input, end or bad_pair).
template <class Write, class Cut>
PairSqueezer::Step squeeze_piece(PairSqueezer& squeezer, const OutBuffer& text, OutBuffer& out,
                                 Write&& write, Cut&& cut) {
    const std::uint8_t* next = text.data.data();
    const std::uint8_t* const end = next + text.held;
    for (;;) {
        const PairSqueezer::Step step = squeezer.squeeze(next, end, out);
        switch (step) {
            case PairSqueezer::Step::flush:
                write(out);
                out.held = 0;
                break;
            case PairSqueezer::Step::cut:
                write(out);
                out.held = 0;
                cut();
                break;
            case PairSqueezer::Step::need_input:
            case PairSqueezer::Step::end:
            case PairSqueezer::Step::bad_pair:
                return step;
        }
    }
}

// One candidate size of the fit check: a squeezer that counts parts and keeps nothing.
struct Trial {
    std::int32_t part_size = 0;
    PairSqueezer squeezer{1, 1, 0};
    OutBuffer out;
    bool over = false;  // needs more parts than allowed
    bool ended = false;
};
std::array<Trial, kLevels + 1> g_trials;
OutBuffer g_text;
OutBuffer g_parts_out;

std::string part_name(const NameText& set_name, std::int32_t index) {
    std::string name(set_name.view());
    name.append(part_format::kFirstPartSuffix);
    FixedString<NameText::max_length + 6> numbered(name);
    for (std::int32_t i = 0; i < index; ++i) step_part_number(numbered, numbered.size() - 5);
    return std::string(numbered.view());
}

// ----- join ------------------------------------------------------------------------------

OutBuffer g_bytes;
OutBuffer g_reencoded;

// The names the page holds, and which of them are parts of one set.
class DroppedNames {
  public:
    explicit DroppedNames(std::string_view list) {
        while (!list.empty()) {
            const std::size_t end = std::min(list.find('\n'), list.size());
            if (end > 0) names_[count_++] = list.substr(0, end);
            list.remove_prefix(std::min(end + 1, list.size()));
            if (count_ == names_.size()) break;
        }
    }
    [[nodiscard]] bool has(std::string_view name) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (names_[i] == name) return true;
        }
        return false;
    }
    // The first parts among them: names that end in the first part's number.
    [[nodiscard]] std::size_t first_parts(std::array<std::string_view, 2>& found) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            if (names_[i].ends_with(part_format::kFirstPartSuffix)) {
                if (n < found.size()) found[n] = names_[i];
                ++n;
            }
        }
        return n;
    }
    // Some name that looks like a part ("NN.txt" at its end), for telling what to add.
    [[nodiscard]] std::string_view some_part() const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (messages::looks_like_part(names_[i])) return names_[i];
        }
        return {};
    }
    [[nodiscard]] std::size_t size() const { return count_; }

  private:
    std::array<std::string_view, 1000> names_{};
    std::size_t count_ = 0;
};

// A part's name with its number moved on by one, as a join job goes from part to part.
using PartPath = FixedString<1024>;

// What the join has found out so far.
struct JoinProgress {
    std::int32_t part = 0;    // index of the part being read
    std::int64_t offset = 0;  // bytes of it taken so far
    PartPath name;            // its name
    bool decoded = false;     // the decoder has reached the end of the text
    std::int64_t size = 0;    // bytes of the rebuilt file so far
    // Where each part's packed text begins, counted in characters of the whole text.
    std::array<std::int64_t, part_format::kMaxParts + 1> text_starts{};
    std::int64_t text_read = 0;
};

// The text read must be the text the encoder writes for the bytes it decodes to: any other
// text is damage the decoder passes over without a word. The decoded bytes are encoded
// again as they come and matched against the text read.
class ReencodeCheck {
  public:
    void reset() {
        encoder_ = PackedEncoder();
        pending_ = PendingText();
        g_reencoded.held = 0;
        checked_ = true;
        differs_ = false;
    }
    void read(const OutBuffer& text) {
        if (checked_ && !pending_.push(text.data.data(), static_cast<std::size_t>(text.held))) {
            checked_ = false;  // too far behind to keep up: the set goes unchecked here
        }
    }
    void decoded(const std::uint8_t* bytes, std::int32_t length) {
        const std::uint8_t* next = bytes;
        while (encoder_.encode(next, bytes + length, g_reencoded) == PackedEncoder::Step::flush) {
            take();
        }
        take();
    }
    // After the end mark: true when the whole text read is the encoder's text.
    bool finish() {
        for (PackedEncoder::Step step = PackedEncoder::Step::flush;
             step != PackedEncoder::Step::done;) {
            step = encoder_.finish(g_reencoded);
            take();
        }
        if (checked_ && !pending_.empty()) differs_ = true;
        return !differs_;
    }
    // The first character of the text read that the encoder does not write.
    [[nodiscard]] std::int64_t first_difference() const { return pending_.matched(); }

  private:
    // What the encoder has put so far is matched at once: its text is the same wherever
    // its buffer is written.
    void take() {
        if (checked_ && !differs_ &&
            !pending_.match(g_reencoded.data.data(), static_cast<std::size_t>(g_reencoded.held))) {
            differs_ = true;
        }
        g_reencoded.held = 0;
    }

    PackedEncoder encoder_;
    PendingText pending_;
    bool checked_ = true;
    bool differs_ = false;
};
ReencodeCheck g_reencode;

// Hands a piece of packed text to the decoder and the decoded bytes to the sink and to the
// re-encoding check. False when the text is damaged.
bool decode_piece(PackedDecoder& decoder, const OutBuffer& text, JoinProgress& at) {
    at.text_read += text.held;
    g_reencode.read(text);
    if (at.decoded) return true;
    const std::uint8_t* next = text.data.data();
    const std::uint8_t* const end = next + text.held;
    for (;;) {
        const PackedDecoder::Step step = decoder.decode(next, end, g_bytes);
        if (step == PackedDecoder::Step::damaged) return false;
        sink_write(g_bytes);
        g_reencode.decoded(g_bytes.data.data(), g_bytes.held);
        at.size += g_bytes.held;
        g_bytes.held = 0;
        if (step == PackedDecoder::Step::need_input) return true;
        if (step == PackedDecoder::Step::done) {
            at.decoded = true;
            return true;
        }
    }
}

// The part whose text holds character `position` of the whole text.
std::int32_t part_holding(const JoinProgress& at, std::int64_t position) {
    std::int32_t part = 0;
    while (part < at.part && at.text_starts[static_cast<std::size_t>(part) + 1] <= position) {
        ++part;
    }
    return part;
}

// Whatever stands behind the end mark in the rest of the part, CR and LF aside: the offset
// of the first such byte, or -1.
std::int64_t content_behind(Slice slice, std::int64_t offset) {
    for (;;) {
        for (const std::uint8_t* p = slice.begin; p != slice.end; ++p) {
            if (*p != '\r' && *p != '\n') return offset + (p - slice.begin);
        }
        offset += slice.end - slice.begin;
        slice = read_slice();
        if (slice.begin == slice.end) return -1;
    }
}

std::int32_t join_failed(const std::string& message) {
    return answer(kBadSet, message);
}

// One join of a set: the parts in number order through the expander, the decoder and the
// re-encoding check, then the checks of what follows the end mark.
class SetJoin {
  public:
    explicit SetJoin(std::string_view names) : dropped_(names), from_text_(dropped_.size() == 0) {}

    std::int32_t run() {
        if (!from_text_) {
            std::array<std::string_view, 2> firsts;
            const std::size_t count = dropped_.first_parts(firsts);
            if (count == 0) return join_failed(messages::no_first_part(dropped_.some_part()));
            if (count > 1) return join_failed(messages::two_sets(firsts[0], firsts[1]));
            first_ = PartPath(firsts[0]);
            units_ = first_.size() - part_format::kFirstPartSuffix.size() + 1;
        }
        at_.name = first_;
        if (!open_source(at_.name.view())) {
            return answer(kUnreadable, messages::unreadable(at_.name.view()));
        }
        g_text.held = 0;
        g_bytes.held = 0;
        g_reencode.reset();
        for (;;) {
            for (Slice slice = read_slice(); slice.begin != slice.end; slice = read_slice()) {
                const std::uint8_t* next = slice.begin;
                if (!header_complete_ && !read_header(next, slice)) return failure_;
                if (header_complete_ && expand(next, slice)) return failure_;
                at_.offset += slice.end - slice.begin;
            }
            if (!header_complete_) return failed_header();
            // The part is used up before the end mark: the text goes on in the next one.
            if (from_text_) return join_failed(messages::text_ends_early());
            if (at_.part + 1 >= part_format::kMaxParts) {
                return join_failed(messages::no_end_mark(at_.name.view()));
            }
            const PartPath last = at_.name;
            step_part_number(at_.name, units_);
            ++at_.part;
            at_.offset = 0;
            at_.text_starts[static_cast<std::size_t>(at_.part)] = at_.text_read + g_text.held;
            if (!open_source(at_.name.view())) {
                const PartPath later = later_part(at_.part);
                if (!later.empty()) {
                    return join_failed(
                        messages::missing_part(at_.name.view(), at_.part, later.view()));
                }
                return join_failed(
                    messages::missing_last_part(at_.name.view(), at_.part, last.view()));
            }
        }
    }

  private:
    // False when the header is refused; then failure_ holds the answer.
    bool read_header(const std::uint8_t*& next, Slice slice) {
        const HeaderReader::Step step = header_.read(next, slice.end);
        if (step == HeaderReader::Step::failed) {
            failure_ = failed_header();
            return false;
        }
        header_complete_ = step == HeaderReader::Step::complete;
        if (header_complete_) {
            g_answer.name = std::string(output_name_for(header_.name().view()).view());
            sink_open(0, g_answer.name);
        }
        return true;
    }
    std::int32_t failed_header() {
        return join_failed(messages::bad_header(at_.name.view(), header_.failure(), from_text_));
    }

    // True when the join has its answer (failure_): a fault, or the end of a sound set.
    bool expand(const std::uint8_t*& next, Slice slice) {
        for (;;) {
            const PairExpander::Step step = expander_.expand(next, slice.end, g_text);
            if (step == PairExpander::Step::need_input) return false;
            if (step == PairExpander::Step::bad_byte) {
                failure_ = join_failed(
                    messages::bad_byte(at_.name.view(), *next, offset_in(slice, next), from_text_));
                return true;
            }
            if (!decode_piece(decoder_, g_text, at_)) {
                failure_ = join_failed(messages::damaged_text(at_.name.view(), from_text_));
                return true;
            }
            g_text.held = 0;
            if (step == PairExpander::Step::done) {
                failure_ = after_end_mark({next, slice.end}, offset_in(slice, next));
                return true;
            }
        }
    }

    // The text has ended at the end mark; what the set still holds must agree.
    std::int32_t after_end_mark(Slice rest, std::int64_t offset) {
        if (!g_reencode.finish()) {
            const std::int64_t position = g_reencode.first_difference();
            const std::int32_t part = part_holding(at_, position);
            return join_failed(messages::not_encoder_text(
                name_of_part(part).view(),
                position - at_.text_starts[static_cast<std::size_t>(part)], from_text_));
        }
        const std::int64_t behind = content_behind(rest, offset);
        if (behind >= 0) {
            return join_failed(messages::content_behind(at_.name.view(), behind, from_text_));
        }
        const PartPath stray = later_part(at_.part);
        if (!stray.empty()) return join_failed(messages::stray_part(stray.view(), at_.name.view()));
        g_answer.size = at_.size;
        g_answer.parts = at_.part + 1;
        return answer(kOk, {});
    }

    [[nodiscard]] std::int64_t offset_in(Slice slice, const std::uint8_t* p) const {
        return at_.offset + (p - slice.begin);
    }
    [[nodiscard]] PartPath name_of_part(std::int32_t part) const {
        PartPath name = first_;
        for (std::int32_t i = 0; i < part && !from_text_; ++i) step_part_number(name, units_);
        return name;
    }
    // The first part of the set numbered after `part` among the files the page holds.
    [[nodiscard]] PartPath later_part(std::int32_t part) const {
        PartPath name = name_of_part(part);
        for (std::int32_t i = part + 1; i < part_format::kMaxParts && !from_text_; ++i) {
            step_part_number(name, units_);
            if (dropped_.has(name.view())) return name;
        }
        return {};
    }

    const DroppedNames dropped_;
    const bool from_text_;
    PartPath first_;
    std::size_t units_ = 0;
    JoinProgress at_;
    HeaderReader header_;
    bool header_complete_ = false;
    PairExpander expander_;
    PackedDecoder decoder_;
    std::int32_t failure_ = kOk;
};

std::int32_t join_set(std::string_view names) {
    g_answer.name.clear();
    g_answer.size = 0;
    g_answer.parts = 0;
    SetJoin join(names);
    return join.run();
}

}  // namespace

}  // namespace textparts::web

using namespace textparts;
using namespace textparts::web;

extern "C" {

const char* tp_message() {
    return g_answer.message.c_str();
}
const char* tp_answer_name() {
    return g_answer.name.c_str();
}
double tp_answer_size() {
    return static_cast<double>(g_answer.size);
}
std::int32_t tp_answer_part_size() {
    return g_answer.part_size;
}
std::int32_t tp_answer_parts() {
    return g_answer.parts;
}

std::int32_t tp_level_part_size(std::int32_t level) {
    return part_size_for_level(level);
}
std::int32_t tp_max_parts() {
    return part_format::kMaxParts;
}
// A part must hold more than the longest header.
std::int32_t tp_min_part_size() {
    return static_cast<std::int32_t>(part_format::kFixedHeaderLength + NameText::max_length + 1);
}

const char* tp_code_path() {
    static std::string name;
    name = code_path_name(active_code_path());
    return name.c_str();
}
bool tp_force_code_path(const char* name) {
    const auto path = code_path_named(name);
    if (!path || !code_path_supported(*path)) return false;
    force_code_path(*path);
    return true;
}

// The set name for a file name, and the name of part `index` of that set.
const char* tp_part_name(const char* base_name, std::int32_t index) {
    g_answer.name = part_name(set_name_for(base_name), index);
    return g_answer.name.c_str();
}
const char* tp_set_name(const char* base_name) {
    g_answer.name = std::string(set_name_for(base_name).view());
    return g_answer.name.c_str();
}

// kOk when `code` (bytes) can be a set code, else kBadSet and the message says why.
std::int32_t tp_check_code(const std::uint8_t* code, std::int32_t length) {
    const std::string why = messages::set_code_problem(
        {reinterpret_cast<const char*>(code), static_cast<std::size_t>(length)});
    return why.empty() ? answer(kOk, {}) : answer(kBadSet, why);
}

// The fit check: one in-memory pass over the file to split. With `part_size` 0 the answer
// is the smallest level that fits `max_parts`; otherwise whether `part_size` fits, and the
// smallest level that does when it does not. tp_answer_part_size() and tp_answer_parts()
// give the size chosen (or offered) and its number of parts.
std::int32_t tp_split_plan(const char* base_name, std::int32_t part_size, std::int32_t max_parts) {
    const NameText set_name = set_name_for(base_name);
    const auto header_length = static_cast<std::int64_t>(make_header("0000", set_name).length);
    std::size_t trials = 0;
    if (part_size > 0) g_trials[trials++].part_size = part_size;
    for (std::int32_t level = 0; level < kLevels; ++level) {
        g_trials[trials++].part_size = part_size_for_level(level);
    }
    for (std::size_t i = 0; i < trials; ++i) {
        Trial& t = g_trials[i];
        // No part limit: the count must show when a set needs more parts than allowed.
        t.squeezer = PairSqueezer(t.part_size, INT32_MAX, header_length);
        t.out.held = 0;
        t.over = false;
        t.ended = false;
    }
    const bool opened = encode_source(g_text, [&](const OutBuffer& text) {
        bool any_left = false;
        for (std::size_t i = 0; i < trials; ++i) {
            Trial& t = g_trials[i];
            // The chosen size is counted to the end, to say how many parts it needs.
            const bool counted_through = part_size > 0 && i == 0;
            if (t.ended || (t.over && !counted_through)) continue;
            const PairSqueezer::Step step = squeeze_piece(
                t.squeezer, text, t.out, [](const OutBuffer&) {}, [] {});
            t.ended = step != PairSqueezer::Step::need_input;
            t.over = t.squeezer.part_index() >= max_parts;
            any_left = any_left || !(t.ended || (t.over && !counted_through));
        }
        return any_left;
    });
    if (!opened) return answer(kUnreadable, "The file can't be read.");

    const auto parts_of = [&](const Trial& t) {
        return static_cast<std::int32_t>(t.squeezer.part_index() + 1);
    };
    const Trial* smallest_fit = nullptr;
    for (std::size_t i = part_size > 0 ? 1 : 0; i < trials && smallest_fit == nullptr; ++i) {
        if (!g_trials[i].over) smallest_fit = &g_trials[i];
    }
    const Trial* chosen = part_size > 0 ? &g_trials[0] : smallest_fit;
    if (chosen != nullptr && !chosen->over) {
        g_answer.part_size = chosen->part_size;
        g_answer.parts = parts_of(*chosen);
        return answer(kOk, {});
    }
    g_answer.part_size = smallest_fit != nullptr ? smallest_fit->part_size : 0;
    g_answer.parts = smallest_fit != nullptr ? parts_of(*smallest_fit) : 0;
    return answer(kDoesNotFit,
                  messages::does_not_fit(part_size, chosen != nullptr ? parts_of(*chosen) : 0,
                                         max_parts, g_answer.part_size, g_answer.parts));
}

// Writes the set: each part through tp_sink_open and tp_sink_write, the same bytes and
// names as a split job with this part size, part limit and set code.
std::int32_t tp_split(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
                      const std::uint8_t* code) {
    const NameText set_name = set_name_for(base_name);
    const HeaderBytes header =
        make_header({reinterpret_cast<const char*>(code), kSetCodeLength}, set_name);
    PairSqueezer squeezer(part_size, part_limit, static_cast<std::int64_t>(header.length));
    g_parts_out.held = 0;
    std::int32_t index = 0;
    bool bad = false;
    sink_open(index, part_name(set_name, index));
    sink_write(header.bytes.data(), header.length);
    const bool opened = encode_source(g_text, [&](const OutBuffer& text) {
        const PairSqueezer::Step step = squeeze_piece(
            squeezer, text, g_parts_out, [](const OutBuffer& out) { sink_write(out); },
            [&] {
                ++index;
                sink_open(index, part_name(set_name, index));
            });
        bad = step == PairSqueezer::Step::bad_pair;
        return step == PairSqueezer::Step::need_input;
    });
    if (!opened) return answer(kUnreadable, "The file can't be read.");
    if (bad) return answer(kBadSet, "The packed text holds a pair that has no symbol.");
    sink_write(g_parts_out);
    g_parts_out.held = 0;
    const PairSqueezer::Closing closing = squeezer.closing();
    sink_write(closing.characters.data(), closing.length);
    g_answer.parts = index + 1;
    return answer(kOk, {});
}

// Joins a set from the files the page holds, whose names are given one to a line, or, with
// `names` empty, from the one text the page holds (the parts pasted one after another). The
// whole set is checked as it is read and the first fault named (tp_message()); the rebuilt
// file goes through the sink as it is decoded, under the name a join job gives it
// (tp_answer_name()), and the page offers it only when the answer is kOk.
std::int32_t tp_join(const char* names) {
    return join_set(names);
}

}  // extern "C"
