#pragma once

// A split's recovery parts: planned once the count knows the set's parts, fed the data
// parts' characters as the split writes them, and written beside the parts at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/split_options.hpp"
#include "cli/set_access/part_files.hpp"
#include "platform/sha256.hpp"
#include "recovery/recovery_plan.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

using recovery::RecoverySetFacts;

// The parity a split keeps in memory at most: the parity streams, S bytes each, are made in
// the one pass of the split, so that a split with recovery parts reads its input no more
// often than one without. 40 MiB holds 8 streams of level 7 (5,000,000 characters), more than
// 10 recovery parts of 100 such parts need (7), and keeps the split below 64 MiB.
inline constexpr std::size_t kRecoveryParityBudget = std::size_t{40} << 20;

// Passes every part's bytes on to the parts' own sink, and meanwhile codes their characters
// into the parity streams and hashes each part's characters.
class RecoveryWriting final : public PartSink {
  public:
    // Nothing after a complaint about `shown`: the recovery parts asked for can't be had
    // for this set, or would need more memory than the budget.
    static std::unique_ptr<RecoveryWriting> plan(const std::string& shown,
                                                 const RecoveryChoice& choice,
                                                 const RecoverySetFacts& facts);
    // Where the parts' bytes go on to, before the first is written.
    void pass_on_to(PartSink& parts);
    ~RecoveryWriting() override;
    RecoveryWriting(const RecoveryWriting&) = delete;
    RecoveryWriting& operator=(const RecoveryWriting&) = delete;

    bool write(Bytes bytes) override;
    bool next_part() override;

    [[nodiscard]] int recovery_parts() const;
    [[nodiscard]] int guarantee() const;
    // The names the recovery parts take beside the set whose part names begin with `prefix`.
    [[nodiscard]] std::vector<std::string> names(const std::string& prefix) const;
    // After the split's last part: the recovery parts, written beside the parts into `files`
    // (put in place with them). False after a complaint.
    bool write_beside(const std::string& shown, PartFiles& files, const std::string& prefix,
                      std::uint64_t file_size, const platform::Sha256::Digest& file_sha256);

    // The split's closing line: "3 recovery parts: any 2 lost or damaged parts can be
    // rebuilt".
    [[nodiscard]] std::string summary() const;

  private:
    struct State;
    explicit RecoveryWriting(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// With --force: the recovery parts of an older set of this name from `from` on, which the new
// set does not replace. Only files that read as intact recovery parts of a set of this name
// are taken; anything else under such a name stays.
std::vector<std::string> older_recovery_parts(const std::string& prefix, std::string_view set_name,
                                              int from);

using recovery::guarantee_words;

}  // namespace textparts::cli
