// The page's C interface to the cores. The cores run through their drivers, chained in
// memory (encoder to squeezer, expander to decoder); the worker only hands over file slices
// and takes bytes. Files come in through the page's source and go out through its sink
// (web/page_io.hpp).

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "codec/output_name.hpp"
#include "common/chunk.hpp"
#include "common/core_driving.hpp"
#include "common/digit_alphabet.hpp"
#include "parts/expander_driver.hpp"
#include "parts/header.hpp"
#include "parts/part_format.hpp"
#include "parts/part_number.hpp"
#include "parts/set_name.hpp"
#include "parts/squeezer_driver.hpp"
#include "settings/size_level.hpp"
#include "web/page_io.hpp"
#include "web/reencode_check.hpp"
#include "web/set_messages.hpp"

namespace textparts::web {

namespace {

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
constexpr std::int32_t kSplitAgain = 4;

// ----- split -----------------------------------------------------------------------------

// The sizes the fit check tries when no size is given: the levels, smallest first.
constexpr std::int32_t kLevels = 9;

OutBuffer g_text;
OutBuffer g_parts_out;

std::string part_name(const NameText& set_name, std::int32_t index) {
    std::string name(set_name.view());
    name.append(part_format::kFirstPartSuffix);
    FixedString<NameText::max_length + 6> numbered(name);
    for (std::int32_t i = 0; i < index; ++i) step_part_number(numbered, numbered.size() - 5);
    return std::string(numbered.view());
}

// The squeezer's sink for the fit check: counts the parts and keeps nothing.
class PartCounter {
  public:
    bool write(OutBuffer& out) {
        out.held = 0;
        return true;
    }
    bool next_part(std::int64_t index) {
        part_index_ = index;
        return true;
    }
    static bool write_bytes(const std::uint8_t* /*data*/, std::size_t /*count*/) { return true; }
    [[nodiscard]] std::int64_t part_index() const { return part_index_; }

  private:
    std::int64_t part_index_ = 0;
};

// One candidate size of the fit check.
struct Trial {
    std::int32_t part_size = 0;
    PartCounter counter;
    OutBuffer out;
    std::optional<SqueezerDriver<PartCounter>> squeezer;
    bool over = false;  // needs more parts than allowed
};
std::array<Trial, kLevels + 1> g_trials;

// The squeezer's sink for the split: each part goes to the page under its name.
class PageParts {
  public:
    explicit PageParts(const NameText& set_name) : set_name_(set_name) {}

    static bool write(OutBuffer& out) { return sink_write(out); }
    bool next_part(std::int64_t index) {
        index_ = static_cast<std::int32_t>(index);
        sink_open(index_, part_name(set_name_, index_));
        return true;
    }
    static bool write_bytes(const std::uint8_t* data, std::size_t count) {
        sink_write(data, count);
        return true;
    }
    [[nodiscard]] std::int32_t parts() const { return index_ + 1; }

  private:
    const NameText& set_name_;
    std::int32_t index_ = 0;
};

using PartWriter = SqueezerDriver<PageParts>;

// The encoder's sink for the fit check: each piece of packed text goes to every trial that
// is still in the running, and to the split of `writer` when there is one. It answers
// false, which stops the encoder, once no trial is in the running.
class TrialFeed {
  public:
    // With `count_first` the first trial is the size asked for, counted to the end to say
    // how many parts it needs.
    TrialFeed(std::size_t trials, bool count_first, std::int32_t max_parts, PartWriter* writer)
        : trials_(trials), count_first_(count_first), max_parts_(max_parts), writer_(writer) {}

    bool write(OutBuffer& text) {
        bool any_left = false;
        for (std::size_t i = 0; i < trials_; ++i) {
            Trial& t = g_trials[i];
            if (!running(t, i)) continue;
            t.squeezer->take(text.data.data(), text.data.data() + text.held);
            t.over = t.counter.part_index() >= max_parts_;
            any_left = any_left || running(t, i);
        }
        if (writer_ != nullptr) writer_->take(text.data.data(), text.data.data() + text.held);
        text.held = 0;
        return any_left;
    }

  private:
    [[nodiscard]] bool running(const Trial& t, std::size_t i) const {
        return !t.squeezer->failed() && (!t.over || (count_first_ && i == 0));
    }

    std::size_t trials_;
    bool count_first_;
    std::int32_t max_parts_;
    PartWriter* writer_;
};

// ----- join ------------------------------------------------------------------------------

OutBuffer g_bytes;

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

std::int32_t join_failed(const std::string& message) {
    return answer(kBadSet, message);
}

// The names of the set's parts: from the dropped files, or none for the pasted text.
class SetNames {
  public:
    explicit SetNames(std::string_view list) : dropped_(list), from_text_(dropped_.size() == 0) {}

    // Finds the first part among the dropped names: kOk, or the answer why there is none.
    std::int32_t find_first() {
        if (from_text_) return kOk;
        std::array<std::string_view, 2> firsts;
        const std::size_t count = dropped_.first_parts(firsts);
        if (count == 0) return join_failed(messages::no_first_part(dropped_.some_part()));
        if (count > 1) return join_failed(messages::two_sets(firsts[0], firsts[1]));
        first_ = PartPath(firsts[0]);
        units_ = first_.size() - part_format::kFirstPartSuffix.size() + 1;
        return kOk;
    }
    [[nodiscard]] bool from_text() const { return from_text_; }
    [[nodiscard]] const PartPath& first() const { return first_; }
    void step(PartPath& name) const { step_part_number(name, units_); }
    [[nodiscard]] PartPath name_of_part(std::int32_t part) const {
        PartPath name = first_;
        for (std::int32_t i = 0; i < part && !from_text_; ++i) step(name);
        return name;
    }
    // The first part of the set numbered after `part` among the files the page holds.
    [[nodiscard]] PartPath later_part(std::int32_t part) const {
        PartPath name = name_of_part(part);
        for (std::int32_t i = part + 1; i < part_format::kMaxParts && !from_text_; ++i) {
            step(name);
            if (dropped_.has(name.view())) return name;
        }
        return {};
    }

  private:
    const DroppedNames dropped_;
    const bool from_text_;
    PartPath first_;
    std::size_t units_ = 0;
};

// What the join has found out so far.
struct JoinProgress {
    std::int32_t part = 0;    // index of the part being read
    std::int64_t offset = 0;  // bytes of it before the current slice
    PartPath name;            // its name
    std::int64_t size = 0;    // bytes of the rebuilt file so far
    // Where each part's packed text begins, counted in characters of the whole text.
    std::array<std::int64_t, part_format::kMaxParts + 1> text_starts{};
    std::int64_t text_read = 0;
};

ReencodeCheck g_reencode;

// The part whose text holds character `position` of the whole text.
std::int32_t part_holding(const JoinProgress& at, std::int64_t position) {
    std::int32_t part = 0;
    while (part < at.part && at.text_starts[static_cast<std::size_t>(part) + 1] <= position) {
        ++part;
    }
    return part;
}

// The bodies of the parts in number order, a slice at a time: the expander's source. The
// header comes off the first part first; a part used up before the end mark is followed by
// the one with the next number. Once the slices have run out, failure() is the answer.
class SetBodies {
  public:
    SetBodies(const SetNames& names, JoinProgress& at) : names_(names), at_(at) {}

    bool next() {
        for (;;) {
            at_.offset += slice_.end() - slice_.begin();
            if (slice_.next()) {
                begin_ = slice_.begin();
                if (header_complete_ || read_header()) return true;
                if (failure_ != kOk) return false;
                continue;
            }
            if (!header_complete_) return stop(failed_header());
            if (!open_next_part()) return false;
        }
    }
    [[nodiscard]] const std::uint8_t* begin() const { return begin_; }
    [[nodiscard]] const std::uint8_t* end() const { return slice_.end(); }
    [[nodiscard]] static bool failed() { return false; }  // failure() holds the answer

    [[nodiscard]] std::int32_t failure() const { return failure_; }
    // Where `p` in the current slice stands in its part.
    [[nodiscard]] std::int64_t offset_of(const std::uint8_t* p) const {
        return at_.offset + (p - slice_.begin());
    }
    // Whatever stands behind the end mark (at `from`) in the rest of the part, CR and LF
    // aside: the offset of the first such byte, or -1.
    std::int64_t content_behind(const std::uint8_t* from) {
        for (;;) {
            for (const std::uint8_t* p = from; p != slice_.end(); ++p) {
                if (*p != '\r' && *p != '\n') return offset_of(p);
            }
            at_.offset += slice_.end() - slice_.begin();
            if (!slice_.next()) return -1;
            from = slice_.begin();
        }
    }

    // Lets the page read the part numbered after the open one while this one is worked on.
    void expect_next_part() const {
        if (names_.from_text() || at_.part + 1 >= part_format::kMaxParts) return;
        PartPath next = at_.name;
        names_.step(next);
        expect_source(next.view());
    }

  private:
    bool stop(std::int32_t failure) {
        failure_ = failure;
        return false;
    }
    // True once the header is complete; false while it goes on, or when it is refused
    // (then failure_ holds the answer).
    bool read_header() {
        const HeaderReader::Step step = header_.read(begin_, slice_.end());
        if (step == HeaderReader::Step::failed) return stop(failed_header());
        header_complete_ = step == HeaderReader::Step::complete;
        if (header_complete_) {
            g_answer.name = std::string(output_name_for(header_.name().view()).view());
            sink_open(0, g_answer.name);
        }
        return header_complete_;
    }
    std::int32_t failed_header() {
        return join_failed(
            messages::bad_header(at_.name.view(), header_.failure(), names_.from_text()));
    }
    // The part is used up before the end mark: the text goes on in the next one.
    bool open_next_part() {
        if (names_.from_text()) return stop(join_failed(messages::text_ends_early()));
        if (at_.part + 1 >= part_format::kMaxParts) {
            return stop(join_failed(messages::no_end_mark(at_.name.view())));
        }
        const PartPath last = at_.name;
        names_.step(at_.name);
        ++at_.part;
        at_.offset = 0;
        at_.text_starts[static_cast<std::size_t>(at_.part)] = at_.text_read + g_text.held;
        if (open_source(at_.name.view())) {
            expect_next_part();
            return true;
        }
        const PartPath later = names_.later_part(at_.part);
        if (!later.empty()) {
            return stop(
                join_failed(messages::missing_part(at_.name.view(), at_.part, later.view())));
        }
        return stop(
            join_failed(messages::missing_last_part(at_.name.view(), at_.part, last.view())));
    }

    const SetNames& names_;
    JoinProgress& at_;
    PageSource slice_;
    const std::uint8_t* begin_ = nullptr;
    HeaderReader header_;
    bool header_complete_ = false;
    std::int32_t failure_ = kOk;
};

// The decoder's sink: the rebuilt file goes to the page and to the re-encoding check.
class RebuiltFile {
  public:
    explicit RebuiltFile(JoinProgress& at) : at_(at) {}

    bool write(OutBuffer& bytes) {
        g_reencode.decoded(bytes.data.data(), bytes.held);
        at_.size += bytes.held;
        return sink_write(bytes);
    }

  private:
    JoinProgress& at_;
};

using Decoder = DecoderDriver<RebuiltFile>;

// The expander's sink: the packed text is counted and kept for the re-encoding check, then
// fed to the decoder. False once the decoder found the text damaged.
class TextRead {
  public:
    TextRead(JoinProgress& at, Decoder& decoder) : at_(at), decoder_(decoder) {}

    bool write(OutBuffer& text) {
        at_.text_read += text.held;
        g_reencode.read(text);
        return decoder_.write(text);
    }

  private:
    JoinProgress& at_;
    FeedSink<Decoder> decoder_;
};

// One join of a set: the parts in number order through the expander, the decoder and the
// re-encoding check, then the checks of what follows the end mark.
class SetJoin {
  public:
    explicit SetJoin(std::string_view names) : names_(names) {}

    std::int32_t run() {
        if (const std::int32_t found = names_.find_first(); found != kOk) return found;
        at_.name = names_.first();
        if (!open_source(at_.name.view())) {
            return answer(kUnreadable, messages::unreadable(at_.name.view()));
        }
        g_text.held = 0;
        g_bytes.held = 0;
        g_reencode.reset();
        SetBodies bodies(names_, at_);
        bodies.expect_next_part();
        RebuiltFile rebuilt(at_);
        Decoder decoder(g_bytes, rebuilt);
        TextRead text(at_, decoder);
        ExpanderDriver expander(g_text, text);
        while (bodies.next()) {
            const std::uint8_t* const stop = expander.take(bodies.begin(), bodies.end());
            switch (expander.end()) {
                case ExpanderDriver<TextRead>::End::ran_out:
                case ExpanderDriver<TextRead>::End::source_failed:
                    break;
                case ExpanderDriver<TextRead>::End::bad_byte:
                    return join_failed(messages::bad_byte(
                        at_.name.view(), *stop, bodies.offset_of(stop), names_.from_text()));
                case ExpanderDriver<TextRead>::End::sink_failed:
                    return join_failed(messages::damaged_text(at_.name.view(), names_.from_text()));
                case ExpanderDriver<TextRead>::End::done:
                    (void)decoder.finish();
                    return after_end_mark(bodies, stop);
            }
        }
        return bodies.failure();
    }

  private:
    // The text has ended at the end mark (just before `rest`); what the set still holds must
    // agree.
    std::int32_t after_end_mark(SetBodies& bodies, const std::uint8_t* rest) {
        if (!g_reencode.finish()) {
            const std::int64_t position = g_reencode.first_difference();
            const std::int32_t part = part_holding(at_, position);
            return join_failed(messages::not_encoder_text(
                names_.name_of_part(part).view(),
                position - at_.text_starts[static_cast<std::size_t>(part)], names_.from_text()));
        }
        const std::int64_t behind = bodies.content_behind(rest);
        if (behind >= 0) {
            return join_failed(
                messages::content_behind(at_.name.view(), behind, names_.from_text()));
        }
        const PartPath stray = names_.later_part(at_.part);
        if (!stray.empty()) return join_failed(messages::stray_part(stray.view(), at_.name.view()));
        g_answer.size = at_.size;
        g_answer.parts = at_.part + 1;
        return answer(kOk, {});
    }

    SetNames names_;
    JoinProgress at_;
};

std::int32_t join_set(std::string_view names) {
    g_answer.name.clear();
    g_answer.size = 0;
    g_answer.parts = 0;
    SetJoin join(names);
    return join.run();
}

// The fit check's pass, feeding the split of `writer` as well when there is one.
std::int32_t plan_split(const char* base_name, std::int32_t part_size, std::int32_t max_parts,
                        PartWriter* writer) {
    const NameText set_name = set_name_for(base_name);
    const auto header_length = static_cast<std::int64_t>(make_header("0000", set_name).length);
    std::size_t trials = 0;
    if (part_size > 0) g_trials[trials++].part_size = part_size;
    for (std::int32_t level = 0; level < kLevels; ++level) {
        g_trials[trials++].part_size = part_size_for_level(level);
    }
    for (std::size_t i = 0; i < trials; ++i) {
        Trial& t = g_trials[i];
        t.counter = PartCounter();
        t.out.held = 0;
        // No part limit: the count must show when a set needs more parts than allowed.
        t.squeezer.emplace(t.part_size, INT32_MAX, header_length, t.out, t.counter);
        t.over = false;
    }
    if (!open_source({})) return answer(kUnreadable, "The file can't be read.");
    g_text.held = 0;
    TrialFeed feed(trials, part_size > 0, max_parts, writer);
    EncoderDriver encoder(g_text, feed);
    PageSource source;
    // Ends early (the feed's answer) once no trial is left in the running.
    (void)encoder.drive(source);

    const auto parts_of = [&](const Trial& t) {
        return static_cast<std::int32_t>(t.counter.part_index() + 1);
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

// The size the fit check will most likely choose: the one asked for, or the smallest level
// that holds the longest packed text a file of `file_size` bytes can give (four characters
// for three bytes, runs only shorter), which is the answer for bytes without runs or pairs.
// 0 when no level does.
std::int32_t likely_part_size(const char* base_name, std::int32_t part_size, std::int32_t max_parts,
                              std::int64_t file_size) {
    if (part_size > 0) return part_size;
    const auto header_length =
        static_cast<std::int64_t>(make_header("0000", set_name_for(base_name)).length);
    const std::int64_t longest_text = header_length + (file_size + 2) / 3 * 4 + 1;
    for (std::int32_t level = 0; level < kLevels; ++level) {
        const std::int64_t size = part_size_for_level(level);
        if ((longest_text + size - 1) / size <= max_parts) return static_cast<std::int32_t>(size);
    }
    return 0;
}

// One set being written: the first part and its header are open from the start.
class SetWriter {
  public:
    SetWriter(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
              const std::uint8_t* code)
        : set_name_(set_name_for(base_name)),
          header_(make_header({reinterpret_cast<const char*>(code), kSetCodeLength}, set_name_)),
          parts_(set_name_),
          writer_(part_size, part_limit, static_cast<std::int64_t>(header_.length), g_parts_out,
                  parts_) {
        g_parts_out.held = 0;
        sink_open(0, part_name(set_name_, 0));
        sink_write(header_.bytes.data(), header_.length);
    }
    SetWriter(const SetWriter&) = delete;
    SetWriter& operator=(const SetWriter&) = delete;

    PartWriter& writer() { return writer_; }
    // After the text: closes the set; the answer, with the number of parts.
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
    return plan_split(base_name, part_size, max_parts, nullptr);
}

// Writes the set: each part through tp_sink_open and tp_sink_write, the same bytes and
// names as a split job with this part size, part limit and set code.
std::int32_t tp_split(const char* base_name, std::int32_t part_size, std::int32_t part_limit,
                      const std::uint8_t* code) {
    SetWriter set(base_name, part_size, part_limit, code);
    if (!open_source({})) return answer(kUnreadable, "The file can't be read.");
    g_text.held = 0;
    FeedSink feed(set.writer());
    EncoderDriver encoder(g_text, feed);
    PageSource source;
    // Ends early (the feed's answer) only when the squeezer met a pair without a symbol.
    (void)encoder.drive(source);
    return set.finish();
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
    SetWriter set(base_name, guess, max_parts, code);
    const std::int32_t plan = plan_split(base_name, part_size, max_parts, &set.writer());
    if (plan != kOk) return plan;
    if (g_answer.part_size != guess) return kSplitAgain;
    // With a pair that has no symbol tp_split gives the answer.
    return set.finish() == kOk ? kOk : kSplitAgain;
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
