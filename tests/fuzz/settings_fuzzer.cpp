// The settings loaders on any bytes as `file.ini`, read from disk in text mode.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/digit_alphabet.hpp"
#include "common/file_names.hpp"
#include "settings/settings.hpp"
#include "tests/fuzz/reference_settings.hpp"
#include "tests/fuzz/require.hpp"
#include "tests/fuzz/scratch_directory.hpp"
#include "tests/support/files.hpp"

namespace textparts::fuzz {

namespace {

// Both statuses and both sets of fields from one way of reading, kept together so that two ways
// can be compared in one call.
struct Loaded {
    Status split_status = status::ok;
    SplitSettings split;
    Status join_status = status::ok;
    JoinSettings join;
};

// Texts are compared up to their NUL, so leftover bytes behind it make no difference. One side
// must be known to be terminated, as strcmp then stops at that NUL at the latest; the fuzz target
// sees to this by running check_fields on the expected side first.
bool same_fields(const Loaded& a, const Loaded& b) {
    const auto same = [](const char* x, const char* y) { return std::strcmp(x, y) == 0; };
    return a.split_status == b.split_status && a.join_status == b.join_status &&
           a.split.part_size() == b.split.part_size() &&
           a.split.part_limit() == b.split.part_limit() &&
           same(a.split.input_path(), b.split.input_path()) &&
           same(a.split.set_code(), b.split.set_code()) &&
           same(a.split.output_directory(), b.split.output_directory()) &&
           same(a.split.base_name(), b.split.base_name()) &&
           same(a.join.output_directory(), b.join.output_directory()) &&
           same(a.join.first_part_path(), b.join.first_part_path());
}

// The loaders take no path and find the file by its fixed name in the working directory, so the
// write has to come first.
Loaded load_from_file(std::string_view file_bytes) {
    test::write_file(std::string(kSettingsFileName), file_bytes);
    Loaded loaded;
    loaded.split_status = load_split_settings(loaded.split);
    loaded.join_status = load_join_settings(loaded.join);
    return loaded;
}

// Each read gets a reader of its own over the whole text, so that how far the split read went
// can't affect the join fields.
Loaded read_from_memory(std::string_view text) {
    Loaded loaded;
    IniReader split_reader(text);
    loaded.split_status = read_split_settings(split_reader, loaded.split);
    IniReader join_reader(text);
    loaded.join_status = read_join_settings(join_reader, loaded.join);
    return loaded;
}

// Terminated within its field of 79 characters and a NUL.
bool fits_a_field(const char* text) {
    // The bound of 80 keeps the scan inside the field: one without a NUL counts as 80 and fails,
    // while 79 characters and a NUL count as 79.
    return ::strnlen(text, 80) <= 79;
}

// Asked whatever the split status is, so the size left by refused settings has to be one of these
// nine as well.
bool is_a_part_size(std::int32_t size) {
    for (const std::int32_t known :
         {30000, 50000, 100000, 500000, 1000000, 1400000, 3000000, 5000000, 500000000}) {
        if (size == known) return true;
    }
    return false;
}

// The rules come in two groups: those up to the status test hold for any text, refused or not, and
// those behind it only for accepted split settings.
void check_fields(const Loaded& loaded, std::string_view text) {
    TEXTPARTS_REQUIRE(
        loaded.split_status == status::ok || loaded.split_status == status::bad_settings,
        "a split settings status other than 0 or 1");
    TEXTPARTS_REQUIRE(loaded.join_status == status::ok,
                      "an existing settings file fails the join loader");
    const SplitSettings& split = loaded.split;
    for (const char* field : {split.input_path(), split.output_directory(), split.base_name(),
                              loaded.join.output_directory(), loaded.join.first_part_path()}) {
        TEXTPARTS_REQUIRE(fits_a_field(field), "a field of more than 79 characters");
    }
    // A code without a NUL in its first five bytes counts as 5 and fails.
    TEXTPARTS_REQUIRE(::strnlen(split.set_code(), 5) <= 4, "a set code of more than four");
    TEXTPARTS_REQUIRE(is_a_part_size(split.part_size()), "a part size off the table");

    const ReferenceJoinFields join = join_fields_reference(text);
    TEXTPARTS_REQUIRE(join.output_directory == loaded.join.output_directory(),
                      "join output directory is not line 4");
    TEXTPARTS_REQUIRE(join.first_part_path == loaded.join.first_part_path(),
                      "join first part path is not line 5");

    if (loaded.split_status != status::ok) return;
    const std::string_view set_code = split.set_code();
    TEXTPARTS_REQUIRE(set_code.size() == 4, "an accepted set code of other than four");
    for (const char c : set_code) {
        TEXTPARTS_REQUIRE(in_digit_alphabet(static_cast<std::uint8_t>(c)),
                          "an accepted set code character outside the digit alphabet");
    }
    const std::string_view input_path = split.input_path();
    // With C:dir\name.txt the last separator is the backslash and the base name is name.txt; a
    // path ending in a separator gives an empty one.
    const std::size_t separator = input_path.find_last_of("\\/:");
    const std::string_view base_name =
        separator == std::string_view::npos ? input_path : input_path.substr(separator + 1);
    TEXTPARTS_REQUIRE(split.base_name() == base_name,
                      "the base name is not the text after the last separator");
}

}  // namespace

}  // namespace textparts::fuzz

// Has to run before the first input, since each input writes the settings file into the working
// directory.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    textparts::fuzz::enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts::fuzz;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // The loaders see the file through a text-mode read; the same text in memory must give
    // the same fields, with LF line ends as with CR LF ones.
    const std::string text = text_mode_reference(raw);
    // Both file readings below are held against this one result, so a difference points to the way
    // from disk to text.
    const Loaded expected = read_from_memory(text);
    check_fields(expected, text);
    TEXTPARTS_REQUIRE(same_fields(load_from_file(raw), expected),
                      "the file's fields differ from those of its text read in memory");
    TEXTPARTS_REQUIRE(same_fields(load_from_file(with_crlf_line_ends(text)), expected),
                      "CR LF line ends read differently from LF ones");
    return 0;
}
