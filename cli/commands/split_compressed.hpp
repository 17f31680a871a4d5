#pragma once

// split -z: the input deflated once into a spool, its set counted on the way, so that the
// fit is known before part 00; or, where it does not shrink enough, the input as it was.

#include <optional>
#include <string>

#include "cli/commands/commands.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/spool.hpp"
#include "platform/file.hpp"
#include "sets/set_count.hpp"

namespace textparts::cli {

struct CompressedInput {
    // The input as opened, which no part of the set may be.
    platform::FileIdentity identity;
    // The count of the gzip stream's set, when the split goes on compressed; none when the
    // input is split as it is.
    std::optional<SetCount> count;
};

// Deflates `file` (named `shown`) with the gzip header naming `base_name`. Compressed, `file`
// then reads the stream from its start and `base_name` is FILE.gz; else `file` reads the
// input again from its start (a pipe's copy from `pipe_copy`, which is then used up). Either
// way the file reads as a plain file would. None after a complaint.
std::optional<CompressedInput> compress_input(InputFile& file, std::optional<Spool>& pipe_copy,
                                              const std::string& shown, std::string& base_name,
                                              const SplitOptions& options);

}  // namespace textparts::cli
