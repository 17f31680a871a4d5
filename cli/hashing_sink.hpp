#pragma once

#include "cli/core_streams.hpp"
#include "platform/sha256.hpp"

namespace textparts::cli {

// Passes bytes on and, when `hashing`, takes their SHA-256 on the way.
class HashingSink : public ByteSink {
  public:
    HashingSink(ByteSink& next, bool hashing) : next_(next), hashing_(hashing) {}
    bool write(Bytes bytes) override {
        if (hashing_) hash_.update(bytes.data(), bytes.size());
        return next_.write(bytes);
    }
    platform::Sha256::Digest finish() { return hash_.finish(); }

  private:
    ByteSink& next_;
    bool hashing_;
    platform::Sha256 hash_;
};

}  // namespace textparts::cli
