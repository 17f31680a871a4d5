/*
 * Surveys a directory by taking each first part that first_parts_in() finds and probing the files
 * that share its prefix. Contents are read in two places only: the first chunk of part 00 for the
 * set name, and the last part present for the end mark. One chunk buffer serves all of these
 * reads, so its bytes hold only until the next read. A part that can't be opened is not complained
 * about here but leaves its field at no name or no end mark.
 */
#include "cli/set_access/set_survey.hpp"

#include <memory>

#include "cli/set_access/checksum_file.hpp"
#include "cli/set_access/part_path.hpp"
#include "cli/set_access/set_reader.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/path_status.hpp"
#include "common/chunk.hpp"
#include "common/packed_text.hpp"
#include "parts/part_format.hpp"
#include "parts/set_check.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

// The set name in part 00's header, read from its first chunk.
std::optional<std::string> header_name(const std::string& first_part, Chunk& chunk) {
    InputFile file;
    FileError ignored;
    if (!file.open(first_part, ignored)) return std::nullopt;
    const std::int64_t got = file.read(chunk, ignored);
    if (got <= 0) return std::nullopt;
    HeaderCheck header;
    const std::uint8_t* next = chunk.data();
    // A header that is refused, or not finished within this one chunk, gives no name.
    if (!header.read(next, chunk.data() + got) || !header.complete()) return std::nullopt;
    return std::string(header.name().view());
}

// Whether the last byte of `path` that a channel did not add is the end mark.
bool ends_the_set(const std::string& path, Chunk& chunk) {
    InputFile file;
    FileError ignored;
    if (!file.open(path, ignored)) return false;
    int last = -1;
    // Each chunk is scanned from its back, and one holding only line breaks, spaces and tabs
    // leaves `last` as it was, so a mark followed by a chunk of blank lines still counts.
    for (std::int64_t got = 0; (got = file.read(chunk, ignored)) > 0;) {
        for (std::int64_t i = got; i > 0; --i) {
            const std::uint8_t b = chunk[static_cast<std::size_t>(i - 1)];
            if (part_format::is_line_break(b) || b == ' ' || b == '\t') continue;
            last = b;
            break;
        }
    }
    return last == packed::kEndMark;
}

SurveyedSet survey(const std::string& first_part, Chunk& chunk) {
    SurveyedSet set;
    set.first_part = first_part;
    std::string prefix;
    (void)prefix_of_part(first_part, prefix);
    set.set_name = header_name(first_part, chunk);
    // Every number is probed instead of stopping at a gap: with 00, 01 and 03 on disk, `present`
    // is 0, 1, 3 and `missing` becomes 2.
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::int64_t size = file_size_of(part_path(prefix, number));
        if (size < 0) continue;
        set.present.push_back(number);
        set.size += size;
    }
    if (set.present.empty()) return set;  // gone since the directory was read
    const int last = set.present.back();
    for (int number = 0; number < last; ++number) {
        if (!path_exists(part_path(prefix, number))) set.missing.push_back(number);
    }
    set.end_found = ends_the_set(part_path(prefix, last), chunk);
    const std::string checksum = checksum_path(prefix);
    if (path_exists(checksum)) set.checksum_file = checksum;
    return set;
}

}  // namespace

bool survey_directory(const std::string& directory, std::vector<SurveyedSet>& sets) {
    std::vector<std::string> first_parts;
    if (!first_parts_in(directory, first_parts)) return false;
    const auto chunk = std::make_unique<Chunk>();
    for (const std::string& first : first_parts) sets.push_back(survey(first, *chunk));
    return true;
}

}  // namespace textparts::cli
