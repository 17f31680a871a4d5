#include "settings/settings.hpp"

#include <array>

#include "common/digit_alphabet.hpp"
#include "common/set_code.hpp"
#include "settings/size_level.hpp"

namespace textparts {

namespace {

// Limits of the line reads, terminator included.
constexpr int kShortLineLimit = 6;
constexpr int kFieldLineLimit = 80;

using ShortLine = std::array<char, kShortLineLimit>;
using FieldLine = std::array<char, kFieldLineLimit>;

FieldText read_field(IniReader& reader) {
    FieldLine line{};
    reader.read_line(line.data(), kFieldLineLimit);
    return FieldText::from_c_str(line.data());
}

// The path on the last line: one that did not fit is never used cut short, since its first
// characters may well name another file.
FieldText read_path(IniReader& reader) {
    FieldText path = read_field(reader);
    return reader.failed() ? FieldText() : path;
}

bool set_code_is_valid(const ShortLine& line) {
    for (int i = 0; i < kSetCodeLength; ++i) {
        if (!in_digit_alphabet(static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]))) {
            return false;
        }
    }
    return true;
}

template <typename Settings>
[[nodiscard]] Status load_settings(Settings& settings, Status (*read)(IniReader&, Settings&)) {
    platform::File file = platform::File::open(kSettingsFileName, platform::OpenMode::read_text);
    if (!file.is_open()) return status::bad_settings;
    IniReader reader(file);
    const Status status = read(reader, settings);
    // A read that failed is no end of the file: what came before it is not the settings.
    return file.read_failed() ? status::bad_settings : status;
}

}  // namespace

std::string_view base_name_of(std::string_view path) {
    // Windows takes '/' for a directory separator too, and ':' ends a drive.
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

Status read_split_settings(IniReader& reader, SplitSettings& settings) {
    std::int32_t size_level = 0;
    reader.read_int(size_level);
    reader.read_int(settings.part_limit_);
    ShortLine line{};
    reader.read_line(line.data(), kShortLineLimit);  // the rest of the part limit's line
    reader.read_line(line.data(), kShortLineLimit);
    settings.output_directory_ = read_field(reader);
    settings.input_path_ = read_path(reader);

    settings.part_size_ = part_size_for_level(size_level);
    // A line of five characters is taken as a set code of its first four.
    if (!set_code_is_valid(line)) return status::bad_settings;
    settings.set_code_ = SetCode(std::string_view(line.data(), kSetCodeLength));
    settings.base_name_ = FieldText(base_name_of(settings.input_path_.view()));
    return status::ok;
}

Status read_join_settings(IniReader& reader, JoinSettings& settings) {
    FieldLine ignored{};
    for (int i = 0; i < 3; ++i) reader.read_line(ignored.data(), kFieldLineLimit);
    settings.output_directory_ = read_field(reader);
    settings.first_part_path_ = read_path(reader);
    return status::ok;
}

Status load_split_settings(SplitSettings& settings) {
    return load_settings(settings, &read_split_settings);
}

Status load_join_settings(JoinSettings& settings) {
    return load_settings(settings, &read_join_settings);
}

}  // namespace textparts
