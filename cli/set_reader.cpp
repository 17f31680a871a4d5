#include "cli/set_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "cli/files.hpp"
#include "cli/interruption.hpp"
#include "cli/messages.hpp"
#include "cli/paths.hpp"
#include "cli/progress.hpp"
#include "parts/part_format.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartEnding = ".txt";
constexpr std::size_t kNumberAndEnding = 6;  // two digits and ".txt"

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The prefix of a part path NAMEnn.txt, or false.
bool prefix_of_part(const std::string& path, std::string& prefix) {
    const std::string name = from_path(to_path(path).filename());
    if (name.size() < kNumberAndEnding || !name.ends_with(kPartEnding)) return false;
    const std::size_t number_at = path.size() - kNumberAndEnding;
    if (!is_digit(path[number_at]) || !is_digit(path[number_at + 1])) return false;
    prefix = path.substr(0, number_at);
    return true;
}

// Whether the file begins as a first part does, line breaks left out.
bool begins_with_magic(const fs::path& path) {
    InputFile file;
    FileError ignored;
    if (!file.open(from_path(path), ignored)) return false;
    const auto chunk = std::make_unique<Chunk>();
    const std::int64_t got = file.read(*chunk, ignored);
    std::string start;
    for (std::int64_t i = 0; i < got && start.size() < part_format::kMagic.size(); ++i) {
        const auto c = static_cast<char>((*chunk)[static_cast<std::size_t>(i)]);
        if (c != '\r' && c != '\n') start.push_back(c);
    }
    return start == part_format::kMagic;
}

bool locate_in_directory(const std::string& directory, std::string& prefix) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(to_path(directory), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = from_path(it->path().filename());
        if (!name.ends_with(part_format::kFirstPartSuffix) || !it->is_regular_file()) continue;
        if (begins_with_magic(it->path())) found.push_back(from_path(it->path()));
    }
    if (error) {
        complain_about(directory, error.message());
        return false;
    }
    if (found.size() != 1) {
        std::sort(found.begin(), found.end());
        complain_about(directory, found.empty()
                                      ? "holds no first part of a set (NAME00.txt)"
                                      : "holds " + std::to_string(found.size()) +
                                            " sets; name a part of one (" + found[0] + ", " +
                                            found[1] + (found.size() > 2 ? ", ...)" : ")"));
        return false;
    }
    return prefix_of_part(found[0], prefix);
}

// The next part after `number` that exists, or -1.
int next_existing(const std::string& prefix, int number) {
    for (int later = number + 1; later < part_format::kMaxParts; ++later) {
        if (path_exists(part_path(prefix, later))) return later;
    }
    return -1;
}

void complain_missing(const std::string& prefix, int number, int error_number) {
    const std::string path = part_path(prefix, number);
    if (error_number != ENOENT) {
        complain_about(path, system_error_text(error_number));
        return;
    }
    const int later = next_existing(prefix, number);
    if (later < 0 && number > 0) {
        complain_about(part_path(prefix, number - 1),
                       "the set ends here without its end mark (there is no " + path + ")");
        return;
    }
    std::string reason = number == 0 ? "missing (the first part of the set" : "missing (";
    if (later >= 0) {
        reason += (number == 0 ? "; the set goes on in " : "the set goes on to ") +
                  part_path(prefix, later);
    }
    complain_about(path, reason + ")");
}

void complain_header(const std::string& path, const HeaderProblem& problem) {
    std::string reason;
    switch (problem.kind) {
        case HeaderProblem::Kind::magic:
            reason = "not the first part of a set: it does not begin with ZQWK";
            break;
        case HeaderProblem::Kind::set_code:
            reason = "the set code in the header holds " + describe_byte(problem.byte) +
                     ", which a set code may not hold";
            break;
        case HeaderProblem::Kind::name_length:
            reason = "the header is damaged: its name length character " +
                     describe_byte(problem.byte) + " is not one of ' ' to 'G' (0 to 39)";
            break;
        case HeaderProblem::Kind::name_character:
            reason = "the set name in the header holds " + describe_byte(problem.byte) +
                     ", which would place the rebuilt file outside its directory";
            break;
        case HeaderProblem::Kind::cut_short:
            reason = "the header is cut short";
            break;
    }
    complain_about(path, reason);
}

std::int64_t count_characters(Bytes bytes) {
    return static_cast<std::int64_t>(bytes.size()) -
           std::count_if(bytes.begin(), bytes.end(),
                         [](std::uint8_t c) { return c == '\r' || c == '\n'; });
}

}  // namespace

bool locate_set(const std::string& argument, std::string& prefix) {
    std::error_code error;
    if (fs::is_directory(to_path(argument), error)) return locate_in_directory(argument, prefix);
    if (!path_exists(argument)) {
        complain_about(argument, system_error_text(ENOENT));
        return false;
    }
    if (prefix_of_part(argument, prefix)) return true;
    complain_about(argument,
                   "is not a part file: its name does not end in a two-digit part number and "
                   ".txt");
    return false;
}

ScanResult scan_set(const std::string& prefix, JoinStream& stream, Chunk& chunk, SetScan& scan) {
    std::int64_t on_disk = 0;
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::int64_t size = file_size_of(part_path(prefix, number));
        if (size < 0) break;
        on_disk += size;
    }
    Progress progress(part_path(prefix, 0), on_disk);
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::string path = part_path(prefix, number);
        InputFile part;
        FileError error;
        errno = 0;
        if (!part.open(path, error)) {
            const int error_number = errno;
            if (error_number == ENOENT) {
                complain_missing(prefix, number, error_number);
            } else {
                complain_about(error.path, error.reason);
            }
            return ScanResult::set_problem;
        }
        if (!part.is_regular()) {
            complain_about(path, "is not a plain file");
            return ScanResult::set_problem;
        }
        if (number > 0) stream.next_part();
        scan.part_characters.push_back(0);
        std::int64_t offset = 0;
        bool ended = false;
        for (;;) {
            const std::int64_t got = part.read(chunk, error);
            if (got < 0) {
                complain_about(error.path, error.reason);
                return ScanResult::set_problem;
            }
            if (got == 0) break;
            if (interrupted()) {
                complain_about(path, "interrupted");
                return ScanResult::set_problem;
            }
            const Bytes bytes(chunk.data(), static_cast<std::size_t>(got));
            progress.advance(got);
            scan.part_bytes += got;
            if (scan.count_characters) scan.part_characters.back() += count_characters(bytes);
            if (ended) {
                scan.behind_end += count_characters(bytes);
                offset += got;
                continue;
            }
            std::size_t taken = 0;
            switch (stream.feed(bytes, taken)) {
                case JoinOutcome::more:
                    break;
                case JoinOutcome::ended: {
                    ended = true;
                    scan.behind_end = count_characters(bytes.subspan(taken));
                    scan.behind_end_offset = offset + static_cast<std::int64_t>(taken);
                    break;
                }
                case JoinOutcome::bad_header:
                    complain_header(path, stream.header_problem());
                    return ScanResult::set_problem;
                case JoinOutcome::bad_byte:
                    complain_about(path,
                                   "holds " + describe_byte(bytes[taken]) + " at offset " +
                                       std::to_string(offset + static_cast<std::int64_t>(taken)) +
                                       ", a byte no part may hold");
                    return ScanResult::set_problem;
                case JoinOutcome::damaged_text:
                    complain_about(path,
                                   "the packed text is damaged: an end mark stands where "
                                   "the second character of a group belongs");
                    return ScanResult::set_problem;
                case JoinOutcome::sink_failed:
                    return ScanResult::sink_failed;
            }
            offset += got;
        }
        if (!stream.header_complete()) {
            complain_header(path, stream.header_problem());
            return ScanResult::set_problem;
        }
        if (ended) {
            scan.last_part = number;
            return stream.finish() ? ScanResult::ok : ScanResult::sink_failed;
        }
    }
    complain_about(part_path(prefix, part_format::kMaxParts - 1),
                   "the set has no end mark, and no part may follow this one");
    return ScanResult::set_problem;
}

}  // namespace textparts::cli
