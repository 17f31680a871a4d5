#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/fixed_string.hpp"
#include "common/status.hpp"
#include "parts/part_format.hpp"

namespace textparts {

struct HeaderBytes {
    std::array<std::uint8_t, part_format::kFixedHeaderLength + NameText::max_length> bytes;
    std::size_t length;
};

// The first part's header for a set code of four characters and a set name.
HeaderBytes make_header(std::string_view set_code, const NameText& set_name);

// Reads the header at the start of a first part, which may come in pieces of any size. CR
// and LF bytes are skipped wherever they stand. The name must not be able to move a file
// out of its directory: a name with a path separator, a drive colon or a NUL is refused.
class HeaderReader {
  public:
    enum class Step { need_input, complete, failed };

    // Takes bytes from [in, end), advancing `in` up to the end of the header.
    Step read(const std::uint8_t*& in, const std::uint8_t* end);

    // Why reading failed, or what it means when the part ends before the header is complete:
    // 1 for the set code, 4 for the rest.
    [[nodiscard]] Status failure() const;
    // The set name, with '$' turned back into spaces.
    [[nodiscard]] const NameText& name() const { return name_; }

  private:
    enum class Field : std::uint8_t { magic, set_code, name_length, name, complete };

    Field field_ = Field::magic;
    std::array<std::uint8_t, part_format::kMagic.size()> magic_{};
    std::size_t taken_ = 0;
    std::size_t name_length_ = 0;
    NameText name_;
    Status failure_ = status::ok;
};

}  // namespace textparts
