#pragma once

#include <string>

#include "common/chunk.hpp"

namespace textparts::test {

// A driver's sink that keeps what it is handed in a string, for tests that want a core's
// whole output in memory.
class StringSink {
  public:
    explicit StringSink(std::string& text) : text_(text) {}
    bool write(OutBuffer& out) {
        text_.append(reinterpret_cast<const char*>(out.data.data()),
                     static_cast<std::size_t>(out.held));
        out.held = 0;
        return true;
    }

  private:
    std::string& text_;
};

}  // namespace textparts::test
