#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/file.hpp"

namespace textparts {

// Reads the settings file the way a C++ input stream does: lines with a length limit and
// decimal integers, with a failure that sticks. Once a read fails, or the text has ended,
// every later line reads as empty and every later integer leaves its field unchanged.
class IniReader {
  public:
    // Reads a file opened in text mode, a small piece at a time.
    explicit IniReader(platform::File& file) : file_(&file) {}
    // Reads text held in memory, which must outlive the reader.
    explicit IniReader(std::string&&) = delete;
    explicit IniReader(const char* text) : IniReader(std::string_view(text)) {}
    explicit IniReader(std::string_view text)
        : next_(text.data()), end_(text.data() + text.size()) {}

    // Takes characters up to the line end, which is consumed and not stored; at most
    // `limit` - 1 of them are stored in `field`, then a NUL. A longer line fails the reading
    // and leaves its rest unread. `field` has room for `limit` characters.
    void read_line(char* field, int limit);
    // Skips whitespace, then reads an optionally signed decimal number that fits 32 bits.
    void read_int(std::int32_t& value);

    [[nodiscard]] bool failed() const { return failed_; }

  private:
    int peek();
    void skip() { ++next_; }
    bool refill();

    platform::File* file_ = nullptr;
    std::array<char, 4096> buffer_{};
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace textparts
