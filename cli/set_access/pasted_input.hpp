#pragma once

// A set read from standard input as pasted text (sets/pasted_text.hpp): the parts one after
// another, as `cat *.txt` or a saved mail gives them. What "-" names for join, verify and
// info.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/set_access/set_reader.hpp"
#include "cli/system/input_file.hpp"
#include "common/chunk.hpp"
#include "parts/set_faults.hpp"
#include "sets/channel_part.hpp"
#include "sets/pasted_text.hpp"
#include "sets/set_walk.hpp"

namespace textparts::cli {

inline constexpr std::string_view kStandardInputArgument = "-";
inline constexpr std::string_view kStandardInputName = "standard input";

// For arguments that name standard input ("-"): kExitUsage, complained about, when it is
// named twice or is a terminal (the text is to be piped in; a terminal would only wait).
int standard_input_usage(const std::vector<std::string>& arguments);

// Standard input's text as the parts of a set, for the walk. The pasted-text layer finds
// the parts (it needs the spaces to know a label), then each part passes the channel's
// reading in one pass (sets/channel_part.hpp), since standard input is read only once.
class PastedInput {
  public:
    explicit PastedInput(Chunk& chunk, SetWatcher* watcher = nullptr);

    PartOpened open(int number);
    bool read(Bytes& slice);
    int next_present(int number) { return parts_.next_present(number); }

    [[nodiscard]] const PastedText& text() const { return text_; }
    [[nodiscard]] platform::FileIdentity identity() const { return file_.identity(); }
    // The walk asked for a part after the end of the text.
    [[nodiscard]] bool text_ended() const { return parts_.text_ended(); }
    // Some part was read as UTF-8 text.
    [[nodiscard]] bool read_as_utf8() const { return read_as_utf8_; }

    // The next piece of the part, for the channel's reading.
    bool read_raw(std::span<std::uint8_t>& piece);

  private:
    struct Chunks {
        InputFile& file;
        Chunk& chunk;
        bool next(Bytes& read);
    };

    InputFile file_;
    Chunks chunks_;
    PastedText text_;
    PastedParts<Chunks> parts_;
    SetWatcher* watcher_;
    ChannelPart channel_;
    std::unique_ptr<Chunk> piece_ = std::make_unique<Chunk>();
    Bytes rest_;  // of the part, not yet handed to the channel's reading
    int number_ = 0;
    bool read_as_utf8_ = false;
};

// The walk of verify and join over standard input. A failed read is complained about here;
// the set's problems are complain_pasted()'s.
ScanResult check_pasted(PastedInput& input, SetCheck& check, SetWatcher* watcher = nullptr);
// What is wrong with the pasted set: no header, a text that ends early, the check's faults.
void complain_pasted(const PastedInput& input, const std::vector<SetFault>& faults);
// "part 03 of standard input".
std::string pasted_part_name(int number);
// "55 parts", or that the text does not show how many.
std::string pasted_count_words(const PastedText& text);
// What join and verify say of the content of a set from standard input.
inline constexpr std::string_view kPastedVerdict =
    "content not confirmed: no checksum file comes with standard input";

}  // namespace textparts::cli
