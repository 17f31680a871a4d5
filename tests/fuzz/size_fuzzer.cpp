// tparts' --size argument on any text, against a reading of its grammar.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/commands/split_options.hpp"
#include "tests/fuzz/reference_arguments.hpp"
#include "tests/fuzz/require.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The choice starts at known values, so that a refusal that had already written to it shows
    // up.
    constexpr std::int64_t kUntouched = -12345;
    SizeChoice choice{false, kUntouched};
    const auto refused = cli::parse_size(text, choice);
    const ReferenceSize expected = size_reference(text);
    // The reference decides which outcome is due. For auto only the flag is checked; the part size
    // is not looked at.
    switch (expected.kind) {
        case ReferenceSize::Kind::refused:
            TEXTPARTS_REQUIRE(refused.has_value(), "a size outside the grammar accepted");
            // Only the start is compared, so the reason behind the name may be worded freely. The
            // test for a value above has to come first, since an empty optional must not be
            // dereferenced.
            TEXTPARTS_REQUIRE(refused->starts_with("size '" + std::string(text) + "' "),
                              "a refusal that does not name the size");
            TEXTPARTS_REQUIRE(!choice.automatic && choice.part_size == kUntouched,
                              "a refused size changed the choice");
            break;
        case ReferenceSize::Kind::automatic:
            TEXTPARTS_REQUIRE(!refused, "auto refused");
            TEXTPARTS_REQUIRE(choice.automatic, "auto read as a size");
            break;
        case ReferenceSize::Kind::characters:
            TEXTPARTS_REQUIRE(!refused, "a size of the grammar refused");
            TEXTPARTS_REQUIRE(!choice.automatic, "a size read as auto");
            TEXTPARTS_REQUIRE(choice.part_size == expected.part_size,
                              "a size read as another number of characters");
            break;
    }
    return 0;
}
