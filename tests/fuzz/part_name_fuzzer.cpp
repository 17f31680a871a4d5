// How a part's path NAMEnn.txt is read into its set's prefix (sets/part_names.hpp, for
// tparts and the page), on any text, against a plain split of the name, and that every part
// name made from that prefix is read back to it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "parts/part_format.hpp"
#include "sets/part_names.hpp"
#include "tests/fuzz/reference_arguments.hpp"
#include "tests/fuzz/require.hpp"

namespace {

// A part's name as printf writes it, to hold part_file_name to.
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
    const bool is_part = prefix_of_part(path, prefix);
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
            const std::string name = part_file_name(prefix, number);
            TEXTPARTS_REQUIRE(name == part_path_of(prefix, number), "a part named otherwise");
            std::string again;
            TEXTPARTS_REQUIRE(prefix_of_part(name, again),
                              "another part of the set not read as a part");
            TEXTPARTS_REQUIRE(again == prefix, "another part of the set read as another set");
        }
    }

    TEXTPARTS_REQUIRE(looks_like_part(path) == expected.has_value(),
                      "a part's name told differently from its prefix");
    return 0;
}
