// The one decision of what a safe file name is (sets/file_names), and the escaping of a
// name shown from a file, on any bytes: a name accepted never leaves its directory, on
// Windows never names a device or a name Windows changes, and every name without those
// faults is accepted; escaped text can't drive a terminal, and text that couldn't is kept.

#include <cstdint>
#include <string>
#include <string_view>

#include "sets/file_names.hpp"
#include "tests/fuzz/reference_checksum.hpp"
#include "tests/fuzz/require.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    const std::string_view name(reinterpret_cast<const char*>(data), size);

    const FileNameCheck posix = check_file_name(name, NameRules::posix);
    const FileNameCheck windows = check_file_name(name, NameRules::windows);
    const bool leaves = leaves_its_directory_reference(name);
    TEXTPARTS_REQUIRE(
        (posix.fault == FileNameFault::none) == !leaves,
        leaves ? "a name that leaves its directory accepted" : "a bare file name refused");
    TEXTPARTS_REQUIRE(
        (windows.fault == FileNameFault::none) == !(leaves || windows_changes_reference(name)),
        "Windows rules accept a device or a name Windows changes, or refuse a bare name");
    for (const FileNameCheck& check : {posix, windows}) {
        TEXTPARTS_REQUIRE(
            check.fault == FileNameFault::none || name.empty() || check.at < name.size(),
            "a fault placed outside the name");
    }

    const std::string escaped = escape_for_terminal(name);
    TEXTPARTS_REQUIRE(!could_drive_a_terminal_reference(escaped),
                      "escaped text could still drive a terminal");
    if (!could_drive_a_terminal_reference(name)) {
        TEXTPARTS_REQUIRE(escaped == name, "text that could not drive a terminal was changed");
    }
    return 0;
}
