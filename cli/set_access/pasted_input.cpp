/*
 * Reads a whole set from standard input as one running text and checks it like a set of files.
 * Chunks::next fetches raw bytes, `parts_` divides them into parts, read_raw hands them on in
 * pieces, and `channel_` makes of these the slices that read() returns. check_pasted drives this
 * through walk_set; complain_pasted comes after it, as it needs the faults found and what the text
 * has shown by then.
 */
#include "cli/set_access/pasted_input.hpp"

#include <algorithm>
#include <cstring>

#include "cli/report/messages.hpp"
#include "cli/report/set_fault_words.hpp"
#include "cli/system/file_calls.hpp"
#include "cli/system/interruption.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

std::string parts_words(int count) {
    return std::to_string(count) + (count == 1 ? " part" : " parts");
}

}  // namespace

// Returns kExitOk when the arguments don't name standard input or name it once and it is no
// terminal. The terminal is asked about only when it would be read.
int standard_input_usage(const std::vector<std::string>& arguments) {
    const auto named = std::count(arguments.begin(), arguments.end(), kStandardInputArgument);
    if (named == 0) return kExitOk;
    if (named > 1) {
        complain("standard input is named more than once; it holds one set");
        return kExitUsage;
    }
    if (!system::standard_input_is_terminal()) return kExitOk;
    complain(
        "reading parts from standard input, which is a terminal; pipe the text in or name the "
        "part files");
    return kExitUsage;
}

PastedInput::PastedInput(Chunk& chunk, SetWatcher* watcher)
    : chunks_{file_, chunk}, parts_(text_, chunks_), watcher_(watcher) {
    // A duplicate is adopted, so closing it leaves the process's own standard input open.
    file_.adopt(system::duplicate_standard_input(), std::string(kStandardInputName));
}

// The state for reading is set up anew only when a part was opened; any other answer goes back
// with the previous part's state untouched.
PartOpened PastedInput::open(int number) {
    const PartOpened opened = parts_.open(number);
    if (opened != PartOpened::yes) return opened;
    // Every part is reported with the same identity, since all of them come from the one stream;
    // the name tells them apart.
    if (watcher_ != nullptr) watcher_->opened(number, file_.identity(), pasted_part_name(number));
    channel_.begin(number == 0);
    rest_ = {};
    number_ = number;
    return opened;
}

bool PastedInput::read(Bytes& slice) {
    switch (channel_.next(*this, slice)) {
        case ChannelRead::bytes:
            break;
        case ChannelRead::failed:
            // Silent, because Chunks::next has already complained about a failed read.
            return false;
        case ChannelRead::refused:
            // Two complaints are possible: the part mixes character sets, or it is UTF-8 text with
            // a byte that may not stand there. A negative refused byte makes the second one say
            // that the part ends inside a character.
            complain_about(pasted_part_name(number_),
                           channel_.mixed()
                               ? "holds a character at offset " +
                                     std::to_string(channel_.refused_offset()) +
                                     " that only UTF-8 text holds, after bytes that UTF-8 text "
                                     "can't hold: save the parts again in one character set"
                               : foreign_byte_reason(channel_.refused_byte(),
                                                     channel_.refused_offset(), true));
            return false;
    }
    // Noted on an empty slice, when the part has no more to give. The flag is not cleared for the
    // next part, so one such part is enough for the notice in check_pasted.
    if (slice.empty() && channel_.reading() == ChannelReading::utf8) read_as_utf8_ = true;
    if (interrupted()) {
        complain_about(kStandardInputName, "interrupted");
        return false;
    }
    return true;
}

// Copies, because the caller gets a writable span while `rest_` is a read-only view. Were there 10
// bytes in `rest_` and room for 4, the pieces would be 4, 4 and 2 bytes long, and only then would
// `parts_` be asked again. An empty piece means that it had nothing more.
bool PastedInput::read_raw(std::span<std::uint8_t>& piece) {
    if (rest_.empty() && !parts_.read(rest_)) return false;
    const std::size_t length = std::min(rest_.size(), piece_->size());
    // An empty view may hold a null pointer, which memcpy must not be given even for a length of
    // 0.
    if (length > 0) std::memcpy(piece_->data(), rest_.data(), length);
    rest_ = rest_.subspan(length);
    piece = std::span<std::uint8_t>(piece_->data(), length);
    return true;
}

bool PastedInput::Chunks::next(Bytes& read) {
    FileError error;
    const std::int64_t got = file.read(chunk, error);
    if (got < 0) {
        complain_about(error.path, error.reason);
        return false;
    }
    // A view into the shared chunk, good until the next call overwrites it; it is empty at the end
    // of the input.
    read = Bytes(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

ScanResult check_pasted(PastedInput& input, SetCheck& check, SetWatcher* watcher) {
    const WalkEnd end = walk_set(input, check, watcher);
    // Known only once the walk is over, and told however the walk ended.
    if (input.read_as_utf8()) {
        tell(std::string(kStandardInputName) +
             ": read as UTF-8 text, each character as the part byte it stands for");
    }
    switch (end) {
        case WalkEnd::ended:
            return ScanResult::ok;
        case WalkEnd::fault:
        case WalkEnd::source_failed:
            return ScanResult::set_problem;
        case WalkEnd::output_failed:
            break;
    }
    return ScanResult::sink_failed;
}

void complain_pasted(const PastedInput& input, const std::vector<SetFault>& faults) {
    // Without a header no part can be numbered, so this one message takes the place of all the
    // faults.
    if (!input.text().header_found()) {
        complain_about(kStandardInputName,
                       "holds no part 00 of a set (no header beginning with ZQWK); pipe in the "
                       "parts' text, part 00 first");
        return;
    }
    for (const SetFault& fault : faults) {
        // The text ran out where the next part would begin.
        if (input.text_ended() &&
            (fault.kind == SetFault::Kind::missing || fault.kind == SetFault::Kind::ends_early)) {
            complain_about(kStandardInputName, "the text ends before the end of the set (after " +
                                                   parts_words(input.text().parts()) +
                                                   "): a part is missing or cut short");
            // Only this fault is settled; those after it are still described.
            continue;
        }
        const FaultText text = describe_fault(fault, pasted_part_name);
        complain_about(text.file, text.reason);
    }
}

std::string pasted_part_name(int number) {
    return "part " + part_number_text(number) + " of " + std::string(kStandardInputName);
}

std::string pasted_count_words(const PastedText& text) {
    // Zero stands for a number that can't be told, not for a text without parts.
    const int count = text.part_count();
    if (count == 0) {
        return "parts not counted (the text does not show where one part ends and the next "
               "begins)";
    }
    return parts_words(count);
}

}  // namespace textparts::cli
