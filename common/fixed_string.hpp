#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace textparts {

// A NUL-terminated string in a fixed array: what the settings fields, names and paths are
// held in. Text that does not fit is cut at MaxLength characters.
template <std::size_t MaxLength>
class FixedString {
  public:
    static constexpr std::size_t max_length = MaxLength;

    FixedString() = default;
    explicit FixedString(std::string_view text) { append(text); }

    // Takes a C string: whatever follows an embedded NUL is not part of it.
    static FixedString from_c_str(const char* text) { return FixedString(std::string_view(text)); }

    // Appends as much of `text` as fits; false when some of it had to be left out.
    bool append(std::string_view text) {
        const std::size_t fits = std::min(text.size(), MaxLength - size_);
        std::memcpy(chars_.data() + size_, text.data(), fits);
        size_ += fits;
        chars_[size_] = '\0';
        return fits == text.size();
    }
    bool push_back(char c) { return append(std::string_view(&c, 1)); }

    void truncate(std::size_t length) {
        if (length < size_) {
            size_ = length;
            chars_[size_] = '\0';
        }
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const char* c_str() const { return chars_.data(); }
    [[nodiscard]] std::string_view view() const { return {chars_.data(), size_}; }
    char& operator[](std::size_t index) { return chars_[index]; }
    char operator[](std::size_t index) const { return chars_[index]; }

    friend bool operator==(const FixedString& a, std::string_view b) { return a.view() == b; }

  private:
    std::array<char, MaxLength + 1> chars_{};
    std::size_t size_ = 0;
};

// Settings fields hold 79 characters, names 39.
using FieldText = FixedString<79>;
using NameText = FixedString<39>;
// Paths the program builds: a settings directory, a backslash, a name and a part number.
using BuiltPath = FixedString<127>;

}  // namespace textparts
