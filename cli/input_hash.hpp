#pragma once

// The SHA-256 of the file being split, taken on threads of their own, one that reads the file
// through a descriptor of its own and one that hashes: the hash goes on beside the split
// (beside both passes, where it counts first) instead of holding it up.

#include <atomic>
#include <optional>
#include <thread>

#include "cli/files.hpp"
#include "platform/sha256.hpp"

namespace textparts::cli {

class InputHash {
  public:
    // Reads `input` from its start; false after a complaint when it can't be opened again.
    bool start(const InputFile& input);
    // Stops a hash not finished.
    ~InputHash();

    // Waits for the end of the file: its digest, or nothing after a complaint.
    std::optional<platform::Sha256::Digest> finish();

  private:
    void hash();

    InputFile file_;
    std::atomic<bool> stop_{false};
    bool failed_ = false;
    FileError error_;
    std::optional<platform::Sha256::Digest> digest_;
    std::thread thread_;
};

}  // namespace textparts::cli
