// The joiner stage on any first part and any following part, in a private directory.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_names.hpp"
#include "parts/joiner.hpp"
#include "platform/native.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/fuzz/reference_parts.hpp"
#include "tests/fuzz/require.hpp"
#include "tests/fuzz/scratch_directory.hpp"
#include "tests/support/files.hpp"

namespace textparts::fuzz {

namespace {

namespace fs = std::filesystem;

struct PartPaths {
    const char* first;      // as the settings give it, with backslashes
    const char* following;  // where a following part is put; null for none
    bool following_read;    // whether the joiner may read it as the next part
};

// The part number is the path's last '0', wherever it stands, also behind a directory with
// a '0' of its own; in a path without one, the following part is a decoy that must stay
// unread.
constexpr PartPaths kPaths[] = {
    {"set00.txt", "set01.txt", true},
    {"set09.txt", "set19.txt", true},
    {"d0\\s00.txt", "d0\\s01.txt", true},
    {"single.txt", nullptr, false},
    {"0.txt", "1.txt", false},
};
constexpr const char* kDirectory = "d0";

std::string native(const char* path) {
    return platform::native::path(path);
}

// Empties the current directory, whichever it is, so it may run only after enter_scratch_directory
// has moved the process into one of its own. It makes d0 again each time because the third path in
// kPaths lies in it.
void start_afresh() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    fs::create_directory(kDirectory);
}

struct Expected {
    Status code = status::ok;
    // Filled for a failed join too: what the joiner left in the work file is held against its
    // beginning.
    ReferenceText text;
    std::string name;
};

Expected expected_join(const JoinerInput& input, const PartPaths& paths) {
    Expected expected;
    const ReferenceHeader header = read_header_reference(input.first);
    // With a header that does not read, text stays empty, so the later prefix check lets only an
    // empty work file pass.
    if (header.failure != status::ok) {
        expected.code = header.failure;
        return expected;
    }
    expected.name = header.name;
    expected.text.take_body(input.first.substr(header.body_start));
    // A first part closed by its end mark or stopped by a bad byte ends the reading, and the
    // following part must then not count. Behind the following part there is never a third, so a
    // text still open after it is damaged.
    if (expected.text.end == ReferenceText::End::open && input.has_following &&
        paths.following_read) {
        expected.text.take_body(input.following);
    }
    switch (expected.text.end) {
        case ReferenceText::End::open:  // the next part is missing
            expected.code = status::damaged;
            break;
        case ReferenceText::End::bad_byte:
            expected.code = status::failed;
            break;
        case ReferenceText::End::end_mark:
            expected.code = status::ok;
            break;
    }
    return expected;
}

// The first '~' must be the last character, so a second end mark fails. The test for empty text
// has to stay: find would give npos, size() - 1 wraps round to the same value, and all_of holds
// for no characters, so an empty work file would pass.
bool is_packed_text(std::string_view text) {
    return !text.empty() && text.find('~') == text.size() - 1 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x30 && c <= 0x7E; });
}

bool is_safe_name(std::string_view name) {
    // The length 4 is given so that the NUL in the list counts as a character; without it the view
    // would stop in front of it.
    return name.size() <= 39 && name.find_first_of(std::string_view("\\/:\0", 4)) == name.npos;
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    textparts::fuzz::enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    ByteReader reader(data, size);
    const JoinerInput input = read_joiner_input(reader);
    const PartPaths& paths = kPaths[input.path_choice % std::size(kPaths)];

    start_afresh();
    // files[1] is the first part only until the sort below, so later checks build the path again
    // from paths. The work file is listed from the start, since it has to be there even after a
    // failed join.
    std::vector<std::string> files = {std::string(kWorkFileName), native(paths.first)};
    test::write_file(files[1], input.first);
    // A following part that the joiner may not read is written all the same: beside 0.txt lies
    // 1.txt, yet expected_join leaves its text out.
    const bool following_written = input.has_following && paths.following != nullptr;
    if (following_written) {
        files.push_back(native(paths.following));
        test::write_file(files.back(), input.following);
    }

    HeaderResult result;
    FieldText first_part_path(paths.first);
    const Status joined = join_parts(result, first_part_path);

    const Expected expected = expected_join(input, paths);
    TEXTPARTS_REQUIRE(joined >= 0 && joined <= 4, "a status outside 0 to 4");
    TEXTPARTS_REQUIRE(joined == expected.code, "the status differs from the reference's");

    std::sort(files.begin(), files.end());
    TEXTPARTS_REQUIRE(test::list_files() == files, "files other than the work file and parts");
    TEXTPARTS_REQUIRE(test::read_file(native(paths.first)) == input.first, "first part changed");
    if (following_written) {
        TEXTPARTS_REQUIRE(test::read_file(native(paths.following)) == input.following,
                          "following part changed");
    }

    const std::string work = test::read_file(std::string(kWorkFileName));
    if (joined != status::ok) {
        // Only whole buffers written before the failure stay.
        TEXTPARTS_REQUIRE(expected.text.text.starts_with(work),
                          "a failed join left text the parts do not hold");
        return 0;
    }
    TEXTPARTS_REQUIRE(is_packed_text(work),
                      "the work file is not 0x30-0x7E characters closed by one end mark");
    TEXTPARTS_REQUIRE(work == expected.text.text, "the work file differs from the bodies");
    TEXTPARTS_REQUIRE(is_safe_name(result.name()), "the set name could leave its directory");
    TEXTPARTS_REQUIRE(result.name() == expected.name, "the set name differs from the header's");
    return 0;
}
