#pragma once

#include <optional>

#include "cli/threads/background_hash.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// Passes bytes on and, when `hashing`, takes their SHA-256 on the way, on a thread of its
// own while the bytes go on.
class HashingSink : public ByteSink {
  public:
    // The library is set up only for a hash that is asked for.
    HashingSink(ByteSink& next, bool hashing) : next_(next) {
        if (hashing) hash_.emplace();
    }
    bool write(Bytes bytes) override {
        if (hash_) hash_->update(bytes);
        return next_.write(bytes);
    }
    platform::Sha256::Digest finish() { return hash_->finish(); }

  private:
    ByteSink& next_;
    std::optional<BackgroundHash> hash_;
};

}  // namespace textparts::cli
