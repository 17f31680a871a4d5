#pragma once

#include <cstdint>
#include <string_view>

#include "common/file_names.hpp"
#include "common/fixed_string.hpp"
#include "common/set_code.hpp"
#include "common/status.hpp"
#include "settings/ini_reader.hpp"

namespace textparts {

// What a split job takes from the settings file.
class SplitSettings {
  public:
    [[nodiscard]] std::int32_t part_size() const { return part_size_; }
    [[nodiscard]] std::int32_t part_limit() const { return part_limit_; }
    [[nodiscard]] const char* input_path() const { return input_path_.c_str(); }
    [[nodiscard]] const char* set_code() const { return set_code_.c_str(); }
    [[nodiscard]] const char* output_directory() const { return output_directory_.c_str(); }
    // The input path's text after its last '\\', '/' or ':'. It may be longer than a set name
    // can be; the splitter shortens the set name it makes from it.
    [[nodiscard]] const char* base_name() const { return base_name_.c_str(); }

  private:
    friend Status read_split_settings(IniReader& reader, SplitSettings& settings);

    std::int32_t part_size_ = 0;
    std::int32_t part_limit_ = 0;
    FieldText input_path_;
    SetCode set_code_;
    FieldText output_directory_;
    FieldText base_name_;
};

// What a join job takes from the settings file.
class JoinSettings {
  public:
    [[nodiscard]] const char* output_directory() const { return output_directory_.c_str(); }
    [[nodiscard]] const char* first_part_path() const { return first_part_path_.c_str(); }

  private:
    friend Status read_join_settings(IniReader& reader, JoinSettings& settings);

    FieldText output_directory_;
    FieldText first_part_path_;
};

// Load `file.ini` from the working directory: 0, or 1 when it can't be opened or read or
// (split only) the set code is not four digit-alphabet characters.
[[nodiscard]] Status load_split_settings(SplitSettings& settings);
[[nodiscard]] Status load_join_settings(JoinSettings& settings);

// The same, from a reader that is already positioned at the start of the settings text.
[[nodiscard]] Status read_split_settings(IniReader& reader, SplitSettings& settings);
[[nodiscard]] Status read_join_settings(IniReader& reader, JoinSettings& settings);

// The text after the last '\\', '/' or ':' of `path`; all of it when it holds none.
std::string_view base_name_of(std::string_view path);

}  // namespace textparts
