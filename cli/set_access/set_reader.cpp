/*
 * Finds the sets that command-line arguments name and reads their part files through a join or a
 * check. The locate functions turn directories and part names into prefixes or SetLocation
 * entries; scan_set and check_set then let walk_set draw parts from SetPartFiles and feed them to
 * a StreamScan or a SetCheck. Raw pieces pass through the channel's reading, which calls back for
 * more, so the checks see bytes already turned back. Trouble with a file is complained about where
 * it is met, while faults in the text are kept as SetFault values and put into words afterwards.
 */
#include "cli/set_access/set_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <span>

#include "cli/report/messages.hpp"
#include "cli/report/progress.hpp"
#include "cli/report/set_fault_words.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/path_status.hpp"
#include "cli/system/paths.hpp"
#include "parts/part_format.hpp"
#include "parts/set_faults.hpp"
#include "sets/channel_part.hpp"
#include "sets/channel_text.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

// Whether the file begins as a first part does, line breaks left out.
bool begins_with_magic(const fs::path& path) {
    // A file that cannot be opened or read is taken as no first part, without complaint, so that
    // the search goes on to the others.
    InputFile file;
    FileError ignored;
    if (!file.open(from_path(path), ignored)) return false;
    const auto chunk = std::make_unique<Chunk>();
    const std::int64_t got = file.read(*chunk, ignored);
    // Read as join reads it: what a channel added is skipped.
    ChannelText channel;
    channel.begin_part(true);
    // The channel turns the bytes in place, so only the first `turned` of the chunk count
    // afterwards. Leaving out line breaks below lets a magic split over two lines match; a text
    // shorter than the magic never does.
    const std::size_t turned =
        got > 0 ? channel.take(chunk->data(), static_cast<std::size_t>(got)).count : 0;
    std::string start;
    for (std::size_t i = 0; i < turned && start.size() < part_format::kMagic.size(); ++i) {
        const auto c = static_cast<char>((*chunk)[i]);
        if (c != '\r' && c != '\n') start.push_back(c);
    }
    return start == part_format::kMagic;
}

bool locate_in_directory(const std::string& directory, std::string& prefix) {
    std::vector<std::string> found;
    if (!first_parts_in(directory, found)) return false;
    // first_parts_in succeeds only with at least one name, so another size here means two or more,
    // and found[0] and found[1] both exist.
    if (found.size() != 1) {
        complain_about(directory,
                       "holds " + std::to_string(found.size()) + " sets; name a part of one (" +
                           escape_for_terminal(found[0]) + ", " + escape_for_terminal(found[1]) +
                           (found.size() > 2 ? ", ...)" : ")"));
        return false;
    }
    return prefix_of_part(found[0], prefix);
}

// The sets of the command line as they are gathered, keyed by their prefix as a path.
class SetGathering {
  public:
    // `sets` must be empty at the start: keys_[i] belongs to sets_[i], and an index found in one
    // is used in the other.
    explicit SetGathering(std::vector<SetLocation>& sets) : sets_(sets) {}

    void add_whole(const std::string& prefix) { find_or_add(prefix); }
    // Part `number`, given as `path`; false when another file was given for it.
    bool add_named(const std::string& prefix, int number, const std::string& path) {
        const std::size_t at = find_or_add(prefix);
        std::string& named = sets_[at].named[static_cast<std::size_t>(number)];
        const std::string as_given = key_of(path);
        // The same file named twice, as a03.txt and ./a03.txt, is accepted and the first spelling
        // stays. A different file refuses the whole set, but that is only noted here, as erasing
        // it now would shift the indices of the sets behind it.
        if (named.empty() || key_of(named) == as_given) {
            if (named.empty()) named = path;
            return true;
        }
        complain_about(escape_for_terminal(path),
                       "is given as part " + part_number_text(number) + " of the set of " +
                           escape_for_terminal(part_path(sets_[at].prefix, 0)) + ", as " +
                           escape_for_terminal(named) + " is; name one of them");
        refused_.push_back(at);
        return false;
    }
    // Leaves out the sets with two files for one part.
    void finish() {
        // With 3, 1, 3 in refused_ this leaves 1, 3 and erases 3 first, then 1; from the front,
        // erasing 1 would move set 3 to place 2. An index left in twice would erase a set that was
        // not refused. keys_ is not trimmed, so nothing may be added afterwards.
        std::sort(refused_.begin(), refused_.end());
        refused_.erase(std::unique(refused_.begin(), refused_.end()), refused_.end());
        for (auto it = refused_.rbegin(); it != refused_.rend(); ++it) {
            sets_.erase(sets_.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }

  private:
    // Works on the spelling alone, without asking the disk: a link and its target stay two files.
    static std::string key_of(const std::string& path) {
        return from_path(to_path(path).lexically_normal());
    }
    std::size_t find_or_add(const std::string& prefix) {
        // The prefix's key is that of its part 00, so that "./a" and "a" are one set.
        const std::string key = key_of(part_path(prefix, 0));
        for (std::size_t at = 0; at < keys_.size(); ++at) {
            if (keys_[at] == key) return at;
        }
        keys_.push_back(key);
        sets_.push_back(SetLocation{.prefix = prefix});
        return sets_.size() - 1;
    }

    std::vector<SetLocation>& sets_;
    std::vector<std::string> keys_;
    std::vector<std::size_t> refused_;
};

// One PART argument into `gathering`.
bool gather_argument(const std::string& argument, DirectorySets directories,
                     SetGathering& gathering) {
    std::error_code error;
    // An error while looking counts as not a directory; a name that does not exist then gets its
    // complaint below.
    if (fs::is_directory(to_path(argument), error)) {
        std::string prefix;
        if (directories == DirectorySets::one) {
            if (!locate_in_directory(argument, prefix)) return false;
            gathering.add_whole(prefix);
            return true;
        }
        std::vector<std::string> first_parts;
        if (!first_parts_in(argument, first_parts)) return false;
        for (const std::string& first : first_parts) {
            if (prefix_of_part(first, prefix)) gathering.add_whole(prefix);
        }
        return true;
    }
    if (!path_exists(argument)) {
        complain_about(argument, system_error_text(ENOENT));
        return false;
    }
    PartName part;
    // A recovery part (NAME.r00.txt) stands for its set; its name also reads as a data part's.
    if (read_recovery_part_name(argument, part)) {
        gathering.add_whole(part.prefix);
        return true;
    }
    if (!read_part_name(argument, part)) {
        complain_about(argument,
                       "is not a part file: its name does not end in a two-digit part number "
                       "and .txt");
        return false;
    }
    // A part under its own name is kept too, so that a copy given beside it is told.
    return gathering.add_named(part.prefix, part.number, argument);
}

// A part file read again from its start through the channel's reading, only to find a
// place in it.
class PartReadAgain {
  public:
    // Errors are passed over here: the fault is reported in any case, and a failure only costs it
    // its place.
    explicit PartReadAgain(const std::string& path) : chunk_(std::make_unique<Chunk>()) {
        FileError ignored;
        opened_ = file_.open(path, ignored);
    }
    [[nodiscard]] bool opened() const { return opened_; }
    bool read_raw(std::span<std::uint8_t>& piece) {
        FileError ignored;
        const std::int64_t got = file_.read(*chunk_, ignored);
        if (got < 0) return false;
        piece = std::span<std::uint8_t>(chunk_->data(), static_cast<std::size_t>(got));
        return true;
    }
    bool rewind_raw() {
        FileError ignored;
        return file_.rewind(ignored);
    }

  private:
    InputFile file_;
    std::unique_ptr<Chunk> chunk_;
    bool opened_ = false;
};

// The byte of a part's file that holds character `character` of its packed text (a pair
// symbol holds two), header left out; -1 where the file no longer reads so far.
std::int64_t file_offset_of_character(const std::string& path, bool with_header,
                                      std::int64_t character) {
    PartReadAgain part(path);
    if (!part.opened()) return -1;
    ChannelPart channel;
    channel.begin(with_header);
    std::int64_t offset = 0;
    std::int64_t header_left = with_header ? -1 : 0;  // -1: not yet known
    std::int64_t taken = 0;  // header characters, then packed-text characters
    Bytes slice;
    while (channel.next(part, slice) == ChannelRead::bytes && !slice.empty()) {
        for (const std::uint8_t byte : slice) {
            const std::int64_t at = offset++;
            if (part_format::is_line_break(byte)) continue;
            if (header_left != 0) {
                ++taken;
                // The last fixed header character tells how many name characters follow: two above
                // the base sets header_left to 2, and two more characters bring it to 0. `taken`
                // then starts again at 0 for the packed text; a length of 0 or below starts it at
                // once.
                if (taken == static_cast<std::int64_t>(part_format::kFixedHeaderLength)) {
                    header_left = byte - part_format::kNameLengthBase;
                    if (header_left <= 0) header_left = 0;
                    taken = 0;
                } else if (header_left > 0 && --header_left == 0) {
                    taken = 0;
                }
                continue;
            }
            // Characters count from 0, so the byte sought is the first to carry `taken` past
            // `character`. For the bytes single, pair, single `taken` goes 1, 3, 4: characters 1
            // and 2 both lie in the pair, character 3 in the last byte.
            const part_format::BodyMeaning meaning = part_format::kBodyTable[byte];
            taken += meaning.kind == part_format::BodyByte::pair ? 2 : 1;
            if (taken > character) return at;
        }
    }
    return -1;
}

FaultText fault_text(const SetLocation& set, const SetFault& fault) {
    const auto name = [&](int number) { return set.part(number); };
    // Only a not_encoder_text fault with a negative count still needs its place in the file, as
    // its offset is in packed-text characters. The part is read again just for that, and `count`
    // of a copy carries the byte found, or -1.
    if (fault.kind != SetFault::Kind::not_encoder_text || fault.count >= 0) {
        return describe_fault(fault, name);
    }
    SetFault placed = fault;
    placed.count = file_offset_of_character(set.part(fault.part), fault.part == 0, fault.offset);
    return describe_fault(placed, name);
}

void complain_fault(const SetLocation& set, const SetFault& fault) {
    const FaultText text = fault_text(set, fault);
    complain_about(text.file, text.reason);
}

// The parts of a set on disk, opened and read in number order, a chunk at a time, with
// progress over all of them.
class SetPartFiles {
  public:
    // Keeps references to the set and the chunk, so both must outlive the walk.
    SetPartFiles(const SetLocation& set, Chunk& chunk, SetWatcher* watcher = nullptr)
        : set_(set), chunk_(chunk), watcher_(watcher), progress_(set.part(0), bytes_on_disk(set)) {}

    // Complains of anything but a missing file.
    PartOpened open(int number) {
        path_ = set_.part(number);
        part_ = InputFile();
        FileError error;
        // Cleared first, so that an ENOENT left by an earlier call is not taken for a missing
        // file. A missing part gets no complaint here, because it is for the walk to say what it
        // means.
        errno = 0;
        if (!part_.open(path_, error)) {
            if (errno == ENOENT) return PartOpened::missing;
            complain_about(error.path, error.reason);
            return PartOpened::failed;
        }
        if (!part_.is_regular()) {
            complain_about(path_, "is not a plain file");
            return PartOpened::failed;
        }
        if (watcher_ != nullptr) watcher_->opened(number, part_.identity(), path_);
        // The channel starts anew for each part; only number 0 is read as a first part.
        channel_.begin(number == 0);
        number_ = number;
        return PartOpened::yes;
    }
    // The part's bytes as a channel left them, turned back (sets/channel_part.hpp).
    bool read(Bytes& slice) {
        switch (channel_.next(*this, slice)) {
            case ChannelRead::bytes:
                break;
            case ChannelRead::failed:
                return false;
            case ChannelRead::refused:
                complain_about(path_, foreign_byte_reason(channel_.refused_byte(),
                                                          channel_.refused_offset(), true));
                return false;
        }
        // The empty slice marks the end of the part, and only then is it noted which reading the
        // channel settled on, for tell_readings.
        if (slice.empty() && channel_.reading() == ChannelReading::utf8) {
            read_as_utf8_[static_cast<std::size_t>(number_)] = true;
        }
        return true;
    }
    // The next piece of the part file, for the channel's reading.
    bool read_raw(std::span<std::uint8_t>& piece) {
        FileError error;
        const std::int64_t got = part_.read(chunk_, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        piece = std::span<std::uint8_t>(chunk_.data(), static_cast<std::size_t>(got));
        // An empty piece is the end of the file and a success. Any other piece is a point to stop
        // at, so an interruption takes effect after one more chunk at the latest.
        if (got == 0) return true;
        if (interrupted()) {
            complain_about(path_, "interrupted");
            return false;
        }
        progress_.advance(got);
        return true;
    }
    bool rewind_raw() {
        FileError error;
        if (part_.rewind(error)) return true;
        complain_about(error.path, error.reason);
        return false;
    }
    // One line for the parts that were read as UTF-8 text, if any, runs of three or more
    // as "FIRST to LAST".
    void tell_readings() const {
        const auto utf8 = [this](int number) {
            return number < part_format::kMaxParts &&
                   read_as_utf8_[static_cast<std::size_t>(number)];
        };
        const auto name = [this](int number) { return escape_for_terminal(set_.part(number)); };
        std::string parts;
        // Parts 2, 3, 4 and 7 give "02 to 04, 07" and 2 and 3 alone give "02, 03", each with its
        // file name. `number = last` skips the run just named, and the bound in `utf8` stops the
        // look ahead at the last part.
        for (int number = 0; number < part_format::kMaxParts; ++number) {
            if (!utf8(number)) continue;
            int last = number;
            while (utf8(last + 1)) ++last;
            if (!parts.empty()) parts += ", ";
            parts += name(number);
            if (last > number) parts += (last > number + 1 ? " to " : ", ") + name(last);
            number = last;
        }
        if (!parts.empty()) {
            tell(parts + ": read as UTF-8 text, each character as the part byte it stands for");
        }
    }
    // Tells a gap from the end of the files: -1 means that no higher number has one.
    int next_present(int number) {
        for (int later = number + 1; later < part_format::kMaxParts; ++later) {
            if (path_exists(set_.part(later))) return later;
        }
        return -1;
    }

  private:
    static std::int64_t bytes_on_disk(const SetLocation& set) {
        // Stops at the first part without a size, so files behind a gap are not in the total,
        // which serves the progress alone.
        std::int64_t on_disk = 0;
        for (int number = 0; number < part_format::kMaxParts; ++number) {
            const std::int64_t size = file_size_of(set.part(number));
            if (size < 0) break;
            on_disk += size;
        }
        return on_disk;
    }

    const SetLocation& set_;
    Chunk& chunk_;
    SetWatcher* watcher_;
    Progress progress_;
    std::string path_;
    InputFile part_;
    ChannelPart channel_;
    int number_ = 0;
    std::array<bool, part_format::kMaxParts> read_as_utf8_{};
};

// The join stream as the walk drives a check: what info and a forced split's look at an
// older set read, up to the end of the end mark's part. It stops at the first fault, keeps
// it, and leaves the checks of the whole set (strays, lengths) alone.
class StreamScan {
  public:
    StreamScan(JoinStream& stream, SetScan& scan) : stream_(stream), scan_(scan) {}

    SetCheck::Feed feed(const std::uint8_t* begin, const std::uint8_t* end) {
        const Bytes bytes(begin, end);
        const auto got = static_cast<std::int64_t>(bytes.size());
        // Counted before the look at ended_, so bytes that come after the end mark are in the
        // total too, though the stream no longer sees them.
        scan_.part_bytes += got;
        if (ended_) return SetCheck::Feed::ended;
        std::size_t taken = 0;
        switch (stream_.feed(bytes, taken)) {
            case JoinOutcome::more:
                break;
            case JoinOutcome::ended:
                ended_ = true;
                break;
            case JoinOutcome::bad_header:
                return stop(stream_.header_fault(part_));
            case JoinOutcome::bad_byte: {
                // `taken` is the refused byte's place in this slice and offset_ the bytes of the
                // part fed before it: 4096 earlier and `taken` 10 give offset 4106.
                SetFault refused{.kind = SetFault::Kind::bad_byte, .part = part_};
                refused.byte = bytes[taken];
                refused.offset = offset_ + static_cast<std::int64_t>(taken);
                return stop(refused);
            }
            case JoinOutcome::damaged_text:
                return stop(SetFault{.kind = SetFault::Kind::damaged_text, .part = part_});
            case JoinOutcome::sink_failed:
                // No SetFault is kept, as the set is not to blame; scan_result tells the caller
                // that the sink failed.
                return SetCheck::Feed::output_failed;
        }
        offset_ += got;
        return ended_ ? SetCheck::Feed::ended : SetCheck::Feed::more;
    }
    bool part_done() {
        // The header has to be complete by the end of the part; a text that stops inside it is a
        // fault of this part.
        if (stream_.header_complete()) return true;
        fault_ = stream_.header_fault(part_);
        return false;
    }
    void next_part() {
        ++part_;
        // Offsets in faults count from the start of their part.
        offset_ = 0;
    }
    void missing(int part, int later) { fault_ = missing_part(part, later); }
    void no_end_mark() {
        fault_ = SetFault{.kind = SetFault::Kind::no_end_mark, .part = part_format::kMaxParts - 1};
    }
    void stray(int /*part*/) {}
    bool finish() {
        scan_.last_part = part_;
        return stream_.finish();
    }
    [[nodiscard]] bool ended() const { return ended_; }
    [[nodiscard]] bool header_complete() const { return stream_.header_complete(); }
    [[nodiscard]] const std::optional<SetFault>& fault() const { return fault_; }

  private:
    SetCheck::Feed stop(const SetFault& fault) {
        fault_ = fault;
        return SetCheck::Feed::fault;
    }

    JoinStream& stream_;
    SetScan& scan_;
    int part_ = 0;
    std::int64_t offset_ = 0;
    bool ended_ = false;
    std::optional<SetFault> fault_;
};

// A fault and a failed source give the caller one answer; SetPartFiles has already complained of
// the second. Without a default, a compiler can point out a WalkEnd left unhandled.
ScanResult scan_result(WalkEnd end) {
    switch (end) {
        case WalkEnd::ended:
            break;
        case WalkEnd::fault:
        case WalkEnd::source_failed:
            return ScanResult::set_problem;
        case WalkEnd::output_failed:
            return ScanResult::sink_failed;
    }
    return ScanResult::ok;
}

}  // namespace

bool locate_set(const std::string& argument, std::string& prefix) {
    std::error_code error;
    if (fs::is_directory(to_path(argument), error)) return locate_in_directory(argument, prefix);
    if (!path_exists(argument)) {
        complain_about(argument, system_error_text(ENOENT));
        return false;
    }
    PartName part;
    // The recovery name is tried first: NAME.r00.txt would also read as part 00 of a set called
    // NAME.r, so the order decides which prefix is taken.
    if (read_recovery_part_name(argument, part) || read_part_name(argument, part)) {
        prefix = part.prefix;
        return true;
    }
    complain_about(argument,
                   "is not a part file: its name does not end in a two-digit part number and "
                   ".txt");
    return false;
}

std::string SetLocation::part(int number) const {
    // A file named on the command line goes before the one the prefix would give. at() throws for
    // a number outside `named`.
    const std::string& given = named.at(static_cast<std::size_t>(number));
    return given.empty() ? part_path(prefix, number) : given;
}

bool first_parts_in(const std::string& directory, std::vector<std::string>& first_parts) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(to_path(directory), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = from_path(it->path().filename());
        if (!is_first_part_name(name) || !it->is_regular_file()) continue;
        // The current directory's sets by their names alone, as ls shows them.
        if (begins_with_magic(it->path())) {
            found.push_back(directory == "." ? name : from_path(it->path()));
        }
    }
    if (error) {
        complain_about(directory, error.message());
        return false;
    }
    // Finding none is a failure, which lets callers count on at least one name. first_parts is
    // written only on success.
    if (found.empty()) {
        complain_about(directory, "holds no first part of a set (NAME00.txt)");
        return false;
    }
    // A directory is listed in no set order; sorting makes the result the same on each run.
    std::sort(found.begin(), found.end());
    first_parts = std::move(found);
    return true;
}

bool locate_sets(const std::vector<std::string>& arguments, DirectorySets directories,
                 std::vector<SetLocation>& sets) {
    SetGathering gathering(sets);
    // Goes on after a bad argument, so that the others are still looked at in the same run; the
    // sets found are in `sets` even when the answer is false. finish() waits for the last
    // argument, as a second file for a part may come late.
    bool all_found = true;
    for (const std::string& argument : arguments) {
        if (!gather_argument(argument, directories, gathering)) all_found = false;
    }
    gathering.finish();
    return all_found;
}

ScanResult scan_set(const SetLocation& set, JoinStream& stream, Chunk& chunk, SetScan& scan) {
    SetPartFiles files(set, chunk);
    StreamScan reading(stream, scan);
    const WalkEnd end = walk_set(files, reading);
    // Told even when the walk failed, and before the fault. A fault is set only for trouble in the
    // text; SetPartFiles has already complained of the files themselves.
    files.tell_readings();
    if (reading.fault()) complain_fault(set, *reading.fault());
    return scan_result(end);
}

ScanResult scan_set(const std::string& prefix, JoinStream& stream, Chunk& chunk, SetScan& scan) {
    const SetLocation set{.prefix = prefix};
    return scan_set(set, stream, chunk, scan);
}

ScanResult check_set(const SetLocation& set, SetCheck& check, Chunk& chunk, SetWatcher* watcher) {
    SetPartFiles files(set, chunk, watcher);
    // The files tell the watcher of each part opened, and the walk is given it as well. Faults
    // stay in `check`, and the caller prints them with complain_faults.
    const WalkEnd end = walk_set(files, check, watcher);
    files.tell_readings();
    return scan_result(end);
}

void complain_faults(const SetLocation& set, const SetCheck& check) {
    complain_faults(set, check.faults());
}

void complain_faults(const SetLocation& set, const std::vector<SetFault>& faults) {
    for (const SetFault& fault : faults) complain_fault(set, fault);
}

std::vector<FaultText> fault_texts(const SetLocation& set, const std::vector<SetFault>& faults) {
    std::vector<FaultText> texts;
    texts.reserve(faults.size());
    // A fault that still has to be placed reads its part file again here, so the texts are best
    // made while the files are unchanged.
    for (const SetFault& fault : faults) texts.push_back(fault_text(set, fault));
    return texts;
}

}  // namespace textparts::cli
