#pragma once

#include <cstddef>
#include <cstdint>

#include "recovery/rebuilder.hpp"
#include "recovery/recovery_part_text.hpp"

namespace textparts::recovery {

// A recovery part's parity, as its reader gives it, into the rebuilder.
class RebuilderParity : public ParitySink {
  public:
    explicit RebuilderParity(Rebuilder& rebuilder) : rebuilder_(rebuilder) {}
    void parity(const std::uint8_t* bytes, std::size_t count) override {
        rebuilder_.take(bytes, bytes + count);
    }

  private:
    Rebuilder& rebuilder_;
};

}  // namespace textparts::recovery
