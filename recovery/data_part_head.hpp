#pragma once
// What a data part file's first characters say of its set, for the set check's judgement of
// a file no hash names (recovery/set_check.hpp): a file that begins as a first part does
// gives its header's set code and name, which tell a part of another set.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "parts/part_format.hpp"
#include "recovery/set_check.hpp"

namespace textparts::recovery {

// Keeps the first characters of a data part as they pass, then reads its header from them.
class DataPartHead {
  public:
    void take(const std::uint8_t* characters, std::size_t count) {
        const std::size_t fits = std::min(count, head_.size() - held_);
        std::memcpy(head_.data() + held_, characters, fits);
        held_ += fits;
    }
    // Sets `seen`'s header, set code and name when the characters begin as a first part's.
    void read_into(DataFileSeen& seen) const {
        const std::size_t fixed = part_format::kFixedHeaderLength;
        if (held_ < fixed || std::memcmp(head_.data(), part_format::kMagic.data(),
                                         part_format::kMagic.size()) != 0) {
            return;
        }
        const int name_length = head_[fixed - 1] - part_format::kNameLengthBase;
        if (name_length < 0 || static_cast<std::size_t>(name_length) > Manifest::kMaxSetName ||
            held_ < fixed + static_cast<std::size_t>(name_length)) {
            return;
        }
        const auto* text = reinterpret_cast<const char*>(head_.data());
        seen.header = true;
        seen.set_code = SetCode(std::string_view(text + part_format::kSetCodeAt, kSetCodeLength));
        seen.set_name = FixedString<Manifest::kMaxSetName>(
            std::string_view(text + fixed, static_cast<std::size_t>(name_length)));
    }

  private:
    std::array<std::uint8_t, part_format::kFixedHeaderLength + Manifest::kMaxSetName> head_{};
    std::size_t held_ = 0;
};

}  // namespace textparts::recovery
