#pragma once

#include "cli/core_streams.hpp"
#include "platform/sha256.hpp"

namespace textparts::cli {

// Passes bytes on and takes their SHA-256 on the way.
class HashingSink : public ByteSink {
  public:
    explicit HashingSink(ByteSink& next) : next_(next) {}
    bool write(Bytes bytes) override {
        hash_.update(bytes.data(), bytes.size());
        return next_.write(bytes);
    }
    platform::Sha256::Digest finish() { return hash_.finish(); }

  private:
    ByteSink& next_;
    platform::Sha256 hash_;
};

}  // namespace textparts::cli
