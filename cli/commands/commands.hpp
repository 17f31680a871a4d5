#pragma once

#include <string>
#include <vector>

#include "cli/commands/split_options.hpp"
#include "compress/gzip_settings.hpp"
#include "parts/part_format.hpp"

namespace textparts::cli {

struct SplitOptions {
    std::vector<std::string> files;
    std::string output_directory;
    SizeChoice size;
    int max_parts = part_format::kMaxParts;
    // --parts: the smallest size in characters that gives at most max_parts parts.
    bool fewest_characters = false;
    std::string set_code = std::string(kDefaultSetCode);
    std::string name;  // the base name of standard input
    bool force = false;
    bool verbose = false;
    bool dry_run = false;  // shows the parts and whether they fit; writes nothing  // -v: says what
                           // it made beside the parts
    bool checksum = true;  // NAME.sha256 beside the parts
    RecoveryChoice recovery;  // NAME.r00.txt, ... beside the parts
    // -z: the set carries the file's gzip stream, deflated at this level.
    Compression compression = Compression::off;
    int compression_level = gzip::kDefaultLevel;
};

struct JoinOptions {
    std::vector<std::string> parts;
    std::string output_directory;
    std::string output_file;
    bool to_standard_output = false;
    bool force = false;
    bool verbose = false;  // -v: says which directories were made
    bool raw = false;      // a compressed set's .gz as it is, not the file inside
};

// What repair is given: sets (by a part or a directory; none: the current directory) and
// where the rebuilt files go (default: beside the set).
struct RepairOptions {
    std::vector<std::string> arguments;
    std::string output_directory;
    bool force = false;  // replaces a damaged file under a rebuilt part's name
};

// What info, verify and list are given: sets (by a part or a directory) or, for list,
// directories, and how the results are shown.
struct ReadingOptions {
    std::vector<std::string> arguments;
    bool json = false;    // one JSON object per set, one a line
    bool quiet = false;   // -q: no results, errors only
    bool status = false;  // --status: nothing at all, the exit code alone
};

// Each returns the exit code; messages are written as they arise.
int run_split(const SplitOptions& options);
int run_join(const JoinOptions& options);
int run_info(const ReadingOptions& options);
int run_verify(const ReadingOptions& options);
int run_list(const ReadingOptions& options);
int run_repair(const RepairOptions& options);

}  // namespace textparts::cli
