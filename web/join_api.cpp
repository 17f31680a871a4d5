// The page's join: the walk over the parts in number order through the set check (expander,
// decoder and the re-encoding check), the rebuilt file out through the page's sink as it is
// decoded, and the first fault named in the page's words.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/checked_decoding.hpp"
#include "codec/output_name.hpp"
#include "common/chunk.hpp"
#include "common/fixed_string.hpp"
#include "compress/gzip_faults.hpp"
#include "compress/gzip_reader.hpp"
#include "compress/gzip_reader_driver.hpp"
#include "parts/part_format.hpp"
#include "parts/set_check.hpp"
#include "sets/channel_part.hpp"
#include "sets/compressed_sets.hpp"
#include "sets/fault_words.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"
#include "sets/pasted_text.hpp"
#include "sets/set_walk.hpp"
#include "web/page_answer.hpp"
#include "web/page_io.hpp"
#include "web/page_names.hpp"
#include "web/set_messages.hpp"

namespace textparts::web {

namespace {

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
            if (is_first_part_name(names_[i])) {
                if (n < found.size()) found[n] = names_[i];
                ++n;
            }
        }
        return n;
    }
    // Some name that looks like a part ("NN.txt" at its end), for telling what to add.
    [[nodiscard]] std::string_view some_part() const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (looks_like_part(names_[i])) return names_[i];
        }
        return {};
    }
    [[nodiscard]] std::size_t size() const { return count_; }

  private:
    std::array<std::string_view, 1000> names_{};
    std::size_t count_ = 0;
};

// A part's name, as the join passes it on.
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
        (void)prefix_of_part(firsts[0], prefix_);
        return kOk;
    }
    [[nodiscard]] bool from_text() const { return from_text_; }
    // The name of part `part` of the set; for the pasted text, where it stands there.
    [[nodiscard]] PartPath name_of_part(std::int32_t part) const {
        return from_text_ ? PartPath("part " + part_number_text(part) + " of the text")
                          : PartPath(part_file_name(prefix_, part));
    }
    // The first part of the set numbered after `part` among the files the page holds, or -1.
    [[nodiscard]] std::int32_t later_part(std::int32_t part) const {
        if (from_text_) return -1;
        for (std::int32_t i = part + 1; i < part_format::kMaxParts; ++i) {
            if (dropped_.has(part_file_name(prefix_, i))) return i;
        }
        return -1;
    }
    // The page's sentence for what the check found.
    [[nodiscard]] std::string sentence(const SetFault& fault) const {
        return messages::set_fault(
            fault, [this](int part) { return std::string(name_of_part(part).view()); }, from_text_);
    }

  private:
    const DroppedNames dropped_;
    const bool from_text_;
    std::string prefix_;  // the first part's name without "00.txt"
};

// A compressed set's stream inflated on its way to the page: the file opened under the name
// the gzip header gives it, where the page may offer that name, else the set's name without
// its "_gz". A damaged stream's bytes still written are never offered: the join then fails.
class InflatedFile {
  public:
    bool write(OutBuffer& out) {
        if (!opened_) {
            opened_ = true;
            const std::optional<std::string_view> named = reader_->usable_name(NameRules::windows);
            std::string name = whole_characters(named.value_or(std::string_view()));
            if (name.empty() || !messages::name_problem(name).empty()) {
                name = whole_characters(name_inside(set_name_));
            }
            g_answer.name = name;
            sink_open(0, g_answer.name);
        }
        return sink_write(out);
    }
    void reset(const GzipReader& reader, std::string_view set_name) {
        reader_ = &reader;
        set_name_ = set_name;
        opened_ = false;
    }

  private:
    const GzipReader* reader_ = nullptr;
    std::string set_name_;
    bool opened_ = false;
};

// The decoder's sink: the rebuilt file goes to the page, opened under the name the header
// gives once the first bytes (or the end of an empty file) come. The set's bytes themselves
// go to the page's hash (tp_sink_set_bytes), so that a checksum holds them to the set's
// file, the .gz stream of a compressed set, as tparts does.
class RebuiltFile {
  public:
    void reset(const SetCheck& check, bool keep_compressed) {
        check_ = &check;
        opened_ = false;
        decided_ = false;
        keep_compressed_ = keep_compressed;
        inflation_.reset();
    }
    bool write(OutBuffer& bytes) {
        const auto held = static_cast<std::size_t>(bytes.held);
        if (held > 0) tp_sink_set_bytes(bytes.data.data(), static_cast<std::int32_t>(held));
        if (!decided_ && held > 0) {
            decided_ = true;
            const std::string_view set_name = check_->set_name().view();
            if (!keep_compressed_ && is_compressed_set(set_name, bytes.data.data(), held)) {
                inflation_.emplace();
                inflation_->file.reset(inflation_->reader, set_name);
            }
        }
        if (inflation_) {
            (void)inflation_->driver.take(bytes.data.data(), bytes.data.data() + held);
            bytes.held = 0;
        } else {
            if (!opened_) {
                opened_ = true;
                g_answer.name = whole_characters(output_name_for(check_->set_name().view()).view());
                sink_open(0, g_answer.name);
            }
            sink_write(bytes);
        }
        // A file the page writes into may be behind; a run decodes from a few characters, so
        // the module waits here, where the bytes come out, and not between slices.
        tp_sink_wait();
        return true;
    }
    // After the set's last byte: why its stream is damaged, empty when it is sound or the set
    // is not inflated.
    std::string finish() {
        if (!inflation_) return {};
        if (inflation_->driver.finish() != GzipReaderDriver<InflatedFile>::End::damaged) return {};
        return std::string(gzip_fault_words(inflation_->reader.fault()));
    }
    [[nodiscard]] bool inflated() const { return inflation_.has_value(); }
    [[nodiscard]] std::uint64_t inflated_size() const {
        return inflation_ ? inflation_->reader.bytes_out() : 0;
    }

  private:
    // The reader and its driver, whose writes go on to the page.
    struct Inflation {
        Inflation() : driver(reader, out, file) {}
        GzipReader reader;
        OutBuffer out;
        InflatedFile file;
        GzipReaderDriver<InflatedFile> driver;
    };

    const SetCheck* check_ = nullptr;
    std::optional<Inflation> inflation_;
    bool opened_ = false;
    bool decided_ = false;
    bool keep_compressed_ = false;
};

// The join's state, kept out of the stack: the check holds buffers and the text that waits
// for the encoder's.
RebuiltFile g_rebuilt;
std::optional<CheckedDecoding<RebuiltFile>> g_decoding;
std::optional<SetCheck> g_check;
// A piece of a part, turned in place by the channel's reading.
alignas(64) Chunk g_piece{};

// The pasted text in the page's slices, for the pasted-text layer.
class PageTextChunks {
  public:
    bool next(Bytes& chunk) {
        (void)slice_.next();
        chunk = Bytes(slice_.begin(), slice_.end());
        return true;
    }

  private:
    PageSource slice_;
};

// The parts the page holds, for the walk: opened by name, read in the page's slices, and
// the next few asked for ahead of the one being worked on. The pasted text goes through the
// pasted-text layer (sets/pasted_text.hpp), which finds its parts as tparts join - does.
// Either way the bytes pass the channel's reading (sets/channel_part.hpp).
class PageParts {
  public:
    explicit PageParts(const SetNames& names) : names_(names) {}

    // Part 00 that can't be opened is unreadable; a later one is missing.
    PartOpened open(std::int32_t number) {
        if (names_.from_text()) {
            if (number == 0 && !open_source({})) return PartOpened::failed;
            const PartOpened opened = pasted_parts_.open(number);
            if (opened != PartOpened::yes) return opened;
        } else {
            if (!open_source(names_.name_of_part(number).view())) {
                return number == 0 ? PartOpened::failed : PartOpened::missing;
            }
            expect_after(number);
            slice_ = PageSource();
        }
        at_ = nullptr;
        pasted_rest_ = {};
        number_ = number;
        // The pasted text's characters are the part's bytes already: only blanks to skip.
        channel_.begin(number == 0, names_.from_text());
        return PartOpened::yes;
    }
    // The part's bytes as a channel left them, turned back (sets/channel_part.hpp).
    bool read(Bytes& slice) {
        if (channel_.next(*this, slice) == ChannelRead::bytes) return true;
        if (channel_.refused_byte() < 0) {
            refusal_ =
                std::string(names_.from_text() ? "The text" : names_.name_of_part(number_).view()) +
                " ends inside a UTF-8 character: it may be cut short, or " +
                other_character_set_words() + ".";
            return false;
        }
        SetFault refused{.kind = SetFault::Kind::bad_byte, .part = number_};
        refused.byte = channel_.refused_byte();
        refused.offset = channel_.refused_offset();
        refusal_ = names_.sentence(refused);
        if (refused.byte >= 0x80) {
            std::string words = other_character_set_words();
            words[0] = 'I';
            refusal_ += " " + words + ".";
        }
        return false;
    }
    std::int32_t next_present(std::int32_t number) { return names_.later_part(number); }

    // The next piece of the part, copied out of the page's slice (or the pasted text's part)
    // to be turned in place.
    bool read_raw(std::span<std::uint8_t>& piece) {
        if (names_.from_text()) {
            if (pasted_rest_.empty() && !pasted_parts_.read(pasted_rest_)) return false;
            piece = copied(pasted_rest_);
            return true;
        }
        if (at_ == nullptr || at_ == slice_.end()) {
            (void)slice_.next();
            at_ = slice_.begin();
        }
        Bytes rest(at_, slice_.end());
        piece = copied(rest);
        at_ = rest.data();
        return true;
    }
    // The pasted text is read once: its characters need no second look.
    bool rewind_raw() {
        if (names_.from_text()) return false;
        slice_ = PageSource();
        at_ = nullptr;
        return open_source(names_.name_of_part(number_).view());
    }

    // The walk asked for a part after the end of the pasted text, which ended without its
    // end mark.
    [[nodiscard]] bool text_ended() const { return pasted_parts_.text_ended(); }
    [[nodiscard]] const PastedText& pasted() const { return pasted_; }
    // What the part read as UTF-8 held that is none, in the page's words; empty if nothing.
    [[nodiscard]] const std::string& refusal() const { return refusal_; }

  private:
    // Up to a chunk of `rest` into the piece buffer; `rest` moves past it.
    static std::span<std::uint8_t> copied(Bytes& rest) {
        const std::size_t length = std::min(rest.size(), static_cast<std::size_t>(kChunkSize));
        if (length > 0) std::memcpy(g_piece.data(), rest.data(), length);
        rest = rest.subspan(length);
        return {g_piece.data(), length};
    }

    // Lets the page read the parts numbered after `part` while that one is worked on: the
    // next few, in order, since one part is worked on in less time than it takes to read.
    void expect_after(std::int32_t part) const {
        constexpr std::int32_t kPartsAhead = 6;
        const std::int32_t last = std::min(part + kPartsAhead, part_format::kMaxParts - 1);
        for (std::int32_t next = part + 1; next <= last; ++next) {
            expect_source(names_.name_of_part(next).view());
        }
    }

    const SetNames& names_;
    PageSource slice_;
    const std::uint8_t* at_ = nullptr;
    Bytes pasted_rest_;
    std::int32_t number_ = 0;
    ChannelPart channel_;
    std::string refusal_;
    PageTextChunks text_chunks_;
    PastedText pasted_;
    PastedParts<PageTextChunks> pasted_parts_{pasted_, text_chunks_};
};

// One join of a set: the walk over the parts (sets/set_walk.hpp) through the set check
// (expander, decoder and the re-encoding check), then the checks of the whole set.
class SetJoin {
  public:
    SetJoin(std::string_view names, bool keep_compressed)
        : names_(names), keep_compressed_(keep_compressed) {}

    std::int32_t run() {
        if (const std::int32_t found = names_.find_first(); found != kOk) return found;
        g_decoding.emplace(g_rebuilt);
        SetCheck& check = g_check.emplace(*g_decoding);
        g_rebuilt.reset(check, keep_compressed_);
        PageParts parts(names_);
        const WalkEnd end = walk_set(parts, check);
        if (names_.from_text() && !parts.pasted().header_found()) {
            return join_failed(messages::no_header_in_text());
        }
        if (parts.text_ended()) return join_failed(messages::text_ends_early());
        if (!parts.refusal().empty()) return join_failed(parts.refusal());
        if (end != WalkEnd::ended || !check.faults().empty()) return first_fault(check);
        g_answer.set_name = whole_characters(check.set_name().view());
        if (const std::string damage = g_rebuilt.finish(); !damage.empty()) {
            return join_failed("The set " + g_answer.set_name + " holds a damaged gzip stream (" +
                               damage + "), so nothing is offered.");
        }
        g_answer.size = g_rebuilt.inflated() ? static_cast<std::int64_t>(g_rebuilt.inflated_size())
                                             : check.decoded_length();
        // The pasted text's count where it shows one, 0 where it does not.
        g_answer.parts = names_.from_text() ? parts.pasted().part_count() : check.part() + 1;
        if (const std::string problem = messages::name_problem(g_answer.name); !problem.empty()) {
            return join_failed(messages::unsafe_set_name(g_answer.name, problem));
        }
        // Only an inflated set says so: the page's result line takes it up.
        return answer(kOk, g_rebuilt.inflated() ? "inflated" : "");
    }

  private:
    // Every stop of the walk but a failed output (which the page's sink never has) is a
    // fault the check names, or a part the page could not read.
    std::int32_t first_fault(const SetCheck& check) {
        if (check.faults().empty()) {
            return answer(kUnreadable,
                          messages::unreadable(names_.name_of_part(check.part()).view()));
        }
        return join_failed(names_.sentence(check.faults().front()));
    }

    SetNames names_;
    bool keep_compressed_;
};

std::int32_t join_set(std::string_view names, bool keep_compressed) {
    g_answer.name.clear();
    g_answer.set_name.clear();
    g_answer.size = 0;
    g_answer.parts = 0;
    SetJoin join(names, keep_compressed);
    return join.run();
}

}  // namespace

}  // namespace textparts::web

using namespace textparts;
using namespace textparts::web;

extern "C" {

// Joins a set from the files the page holds, whose names are given one to a line, or, with
// `names` empty, from the one text the page holds (the parts pasted one after another). The
// whole set is checked as it is read and the first fault named (tp_message()); the rebuilt
// file goes through the sink as it is decoded, under the name a join job gives it
// (tp_answer_name()), and the page offers it only when the answer is kOk. The set's name
// (tp_answer_set_name()) tells which checksum file is the set's own. A compressed set is
// inflated (its message then "inflated"), unless `keep_compressed` asks for the .gz itself.
std::int32_t tp_join(const char* names, std::int32_t keep_compressed) {
    return join_set(names, keep_compressed != 0);
}

}  // extern "C"
