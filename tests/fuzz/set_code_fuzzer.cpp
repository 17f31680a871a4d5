// tparts' --code argument (its \xHH escapes) and the page's check of a set code, on any
// bytes, against a reading of the rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands/split_options.hpp"
#include "sets/file_names.hpp"
#include "tests/fuzz/reference_arguments.hpp"
#include "tests/fuzz/require.hpp"
#include "web/set_messages.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    const std::string_view argument(reinterpret_cast<const char*>(data), size);

    constexpr std::string_view kUntouched = "untouched";
    std::string code(kUntouched);
    const auto refused = cli::decode_set_code(argument, code);
    const std::optional<std::string> expected = set_code_reference(argument);
    if (expected) {
        TEXTPARTS_REQUIRE(!refused, "a set code of the rule refused");
        TEXTPARTS_REQUIRE(code == *expected, "a set code read as other bytes");
    } else {
        TEXTPARTS_REQUIRE(refused.has_value(), "a set code outside the rule accepted");
        // Named as messages show what was given: its bytes escaped where they aren't text.
        TEXTPARTS_REQUIRE(refused->starts_with("set code '" + escape_for_terminal(argument) + "' "),
                          "a refusal that does not name the set code");
        TEXTPARTS_REQUIRE(code == kUntouched, "a refused set code changed the code");
    }

    // The page reads its field as characters; here each byte is the character of its number,
    // as the page shows a part's bytes.
    std::u32string characters;
    for (const char byte : argument)
        characters += static_cast<char32_t>(static_cast<std::uint8_t>(byte));
    const std::string page_problem = web::messages::set_code_problem(characters);
    TEXTPARTS_REQUIRE(page_problem.empty() == is_set_code_reference(argument),
                      "the page's check of a set code differs from the rule");
    return 0;
}
