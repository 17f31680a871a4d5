// How tparts reads a part's path NAMEnn.txt into its set's prefix, and how the page tells a
// part's name, on any text, against a plain split of the name.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/part_name.hpp"
#include "parts/part_format.hpp"
#include "tests/fuzz/reference_arguments.hpp"
#include "tests/fuzz/require.hpp"
#include "web/set_messages.hpp"

namespace {

std::string part_path_of(const std::string& prefix, int number) {
    std::array<char, 8> ending{};
    (void)std::snprintf(ending.data(), ending.size(), "%02d.txt", number);
    return prefix + ending.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    const std::string path(reinterpret_cast<const char*>(data), size);

    constexpr std::string_view kUntouched = "untouched";
    std::string prefix(kUntouched);
    const bool is_part = cli::prefix_of_part(path, prefix);
    const std::optional<std::string> expected = part_prefix_reference(path);
    TEXTPARTS_REQUIRE(is_part == expected.has_value(), is_part
                                                           ? "a path that names no part read as one"
                                                           : "a part's path not read as one");
    if (!is_part) {
        TEXTPARTS_REQUIRE(prefix == kUntouched, "a path that names no part changed the prefix");
    } else {
        TEXTPARTS_REQUIRE(prefix == *expected, "a part's path read as another prefix");
        // Every other part of the set names the same set.
        for (int number = 0; number < part_format::kMaxParts; ++number) {
            std::string again;
            TEXTPARTS_REQUIRE(cli::prefix_of_part(part_path_of(prefix, number), again),
                              "another part of the set not read as a part");
            TEXTPARTS_REQUIRE(again == prefix, "another part of the set read as another set");
        }
    }

    // The page's names are file names, without a directory.
    if (path.find('/') == std::string::npos) {
        TEXTPARTS_REQUIRE(web::messages::looks_like_part(path) == expected.has_value(),
                          "the page tells a part's name differently");
    }
    return 0;
}
