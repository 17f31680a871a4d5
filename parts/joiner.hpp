#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "common/fixed_string.hpp"
#include "common/status.hpp"
#include "parts/part_format.hpp"
#include "platform/file.hpp"

namespace textparts {

// What the joiner learns besides its status: the set name from the first part's header, and
// the files it read the parts from.
class HeaderResult {
  public:
    [[nodiscard]] const char* name() const { return name_.c_str(); }
    // In number order: the files the rebuilt file must not replace.
    [[nodiscard]] std::span<const platform::FileIdentity> parts_read() const {
        return {parts_read_.data(), parts_count_};
    }

  private:
    friend Status join_parts(HeaderResult& result, FieldText& first_part_path);
    NameText name_;
    std::array<platform::FileIdentity, part_format::kMaxParts> parts_read_{};
    std::size_t parts_count_ = 0;
};

// First stage of a join job: the part files, from the first one on, become the packed text
// in the work file. The part number in `first_part_path` (its last '0') is stepped in place
// from part to part.
// 0; 1 when the header's set code is not made of digit-alphabet characters; 2 when the first
// part can't be opened; 3 when the work file can't be created or written, a part can't be
// read or holds a byte it may not hold, or the first part is the work file itself; 4 when
// the header is damaged or a part is missing before the end mark.
[[nodiscard]] Status join_parts(HeaderResult& result, FieldText& first_part_path);

}  // namespace textparts
