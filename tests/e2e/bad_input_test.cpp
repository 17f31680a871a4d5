/*
 * Runs the program on damaged sets and malformed settings, plus a few odd inputs it must accept,
 * and pins down the status and the files left behind. rows() builds the table, with join_of and
 * split_of filling in what most joins and splits share. The single parameterized test writes a
 * row's files, then the mode digit, runs the program and compares the flag file, the directory
 * listing and the contents.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/program_fixture.hpp"
#include "tests/support/files.hpp"

namespace textparts::test {
namespace {

using Contents = std::map<std::string, std::optional<std::string>>;  // nullopt: any content

struct BadInput {
    std::string name;
    char mode;
    std::map<std::string, std::string> given;  // file.ini among them
    // The digit expected in the flag file, not the exit code: a row with 3 expects "3\r\n" there
    // and an exit code of 1.
    int status;
    Contents left;  // every file afterwards but the flag file and file.ini
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

const std::string kJoin = "0\n99\nABCD\n\ns00.txt\n";

// A join of one first part holding `part`.
BadInput join_of(std::string name, std::string part, int status, Contents left) {
    // This copies `part` and so has to come before the move below. It also makes every such row
    // expect its first part unchanged.
    left.emplace("s00.txt", part);
    return {std::move(name),
            '9',
            {{"file.ini", kJoin}, {"s00.txt", std::move(part)}},
            status,
            std::move(left)};
}

std::vector<BadInput> rows() {
    std::vector<BadInput> rows;
    // Every class of byte a body may not hold; nothing held had been written.
    for (const int b : {0x00, 0x09, 0x0B, 0x1A, 0x20, 0x7F, 0x80, 0xA0, 0xE0, 0xFF}) {
        // The byte is appended as a char, so 0x00 stays in the part instead of ending a literal.
        // It follows "01" inside an unfinished group, and the empty _temp_ shows that those two
        // characters were not written either.
        rows.push_back(join_of("body_byte_" + hex(std::string(1, static_cast<char>(b))),
                               std::string("ZQWKABCD!s01") + static_cast<char>(b) + "~", 3,
                               {{"_temp_", ""}}));
    }
    // Set code bytes outside the digit alphabet.
    for (const int b : {0x00, 0x20, 0x7F, 0xA0, 0xD9, 0xDF, 0xFF}) {
        // The bad byte is the third of the four set code characters that follow ZQWK. These rows
        // expect 1, where other header damage gives 4.
        rows.push_back(join_of("set_code_" + hex(std::string(1, static_cast<char>(b))),
                               std::string("ZQWKAB") + static_cast<char>(b) + "D!s0~", 1,
                               {{"_temp_", ""}}));
    }
    // The character after the set code is the name's length plus a space: '$' is 36 - 32 = 4,
    // which fits "../x", while '%' promises 5 and only "abc" follows. 'H' means 40 and 40 n's do
    // follow, so only the limit of 39 is broken. The NUL row passes its length, 13, because a
    // plain C string would stop at the NUL, and its literal is split so that "\0" and "0" are not
    // read as one octal escape.
    const std::pair<const char*, std::string> damaged_headers[] = {
        {"magic_ZQWX", "ZQWXABCD!s0~"},
        {"magic_lower_case", "zqwkABCD!s0~"},
        {"magic_cut", "ZQW"},
        {"empty_first_part", ""},
        {"name_length_cut", "ZQWKABCD"},
        {"name_cut", "ZQWKABCD%abc"},
        {"name_length_below_space", "ZQWKABCD\x1Fs0~"},
        {"name_length_above_G", "ZQWKABCDH" + std::string(40, 'n') + "0~"},
        {"name_with_backslash", "ZQWKABCD$..\\x0~"},
        {"name_with_slash", "ZQWKABCD$../x0~"},
        {"name_with_colon", "ZQWKABCD\"C:0~"},
        {"name_with_nul", std::string("ZQWKABCD\"a\0"
                                      "0~",
                                      13)},
        {"no_end_mark", "ZQWKABCD!s0"},
    };
    for (const auto& [name, part] : damaged_headers)
        rows.push_back(join_of(name, part, 4, {{"_temp_", ""}}));
    // Ending inside the set code counts as a bad code, status 1, unlike a cut in the magic or the
    // name, which gives 4.
    rows.push_back(join_of("set_code_cut", "ZQWKAB", 1, {{"_temp_", ""}}));

    // s02.txt is absent, so the end mark in s03.txt doesn't rescue the set, and the "0" and "1"
    // already read never reach _temp_.
    rows.push_back(
        {"part_missing_in_the_middle",
         '9',
         {{"file.ini", kJoin}, {"s00.txt", "ZQWKABCD!s0"}, {"s01.txt", "1"}, {"s03.txt", "~"}},
         4,
         {{"_temp_", ""},
          {"s00.txt", std::nullopt},
          {"s01.txt", std::nullopt},
          {"s03.txt", std::nullopt}}});
    // The group 4SAF is divided between s00.txt and s03.txt. The empty part and the one with just
    // a line end add nothing to _temp_, and the group still decodes to 12 34 56.
    rows.push_back({"empty_parts_are_passed_over",
                    '9',
                    {{"file.ini", kJoin},
                     {"s00.txt", "ZQWKABCD!s4S"},
                     {"s01.txt", ""},
                     {"s02.txt", "\r\n"},
                     {"s03.txt", "AF~"}},
                    0,
                    {{"_temp_", "4SAF~"},
                     {"s_", from_hex("12 34 56")},
                     {"s00.txt", std::nullopt},
                     {"s01.txt", ""},
                     {"s02.txt", "\r\n"},
                     {"s03.txt", "AF~"}}});
    // Characters packed text never uses still decode by the arithmetic; an end mark as a
    // group's second character is damage.
    rows.push_back(join_of("text_outside_the_data_characters", "ZQWKABCD!spppp~", 0,
                           {{"_temp_", "pppp~"}, {"s_", from_hex("04 10 40")}}));
    rows.push_back(
        join_of("text_count_of_end_mark", "ZQWKABCD!s}~", 0, {{"_temp_", "}~"}, {"s_", ""}}));
    // The text is gathered whole before decoding fails, so _temp_ is complete. s_ exists but stays
    // empty, even though the group 4SAF ahead of the damage is sound.
    rows.push_back(join_of("text_end_mark_in_a_group", "ZQWKABCD!s4SAF0~", 4,
                           {{"_temp_", "4SAF0~"}, {"s_", ""}}));

    // Settings files.
    const std::string in = "abc";
    // Adds the untouched input to what must remain. The rows built with it don't list _temp_, so
    // bad settings have to be refused before the work file is created.
    const auto split_of = [&in](std::string name, std::string settings, int status, Contents left) {
        left.emplace("in.bin", in);
        return BadInput{std::move(name),
                        '8',
                        {{"file.ini", std::move(settings)}, {"in.bin", in}},
                        status,
                        std::move(left)};
    };
    const std::string long_line(80, 'L');
    rows.push_back(split_of("size_level_not_a_number", "x\n99\nABCD\n\nin.bin\n", 1, {}));
    rows.push_back(split_of("part_limit_not_a_number", "0\nten\nABCD\n\nin.bin\n", 1, {}));
    rows.push_back(split_of("more_after_the_part_limit", "0\n99 abcdef\nABCD\n\nin.bin\n", 1, {}));
    rows.push_back(split_of("two_lines_only", "0\n99\n", 1, {}));
    // From here the fault lies in the set code or a path line and the status is 2; the faults in
    // the two number lines above give 1.
    rows.push_back(split_of("set_code_line_too_long", "0\n99\nABCDEF\n\nin.bin\n", 2, {}));
    rows.push_back(
        split_of("directory_line_too_long", "0\n99\nABCD\n" + long_line + "\nin.bin\n", 2, {}));
    rows.push_back(split_of("input_line_too_long", "0\n99\nABCD\n\n" + long_line + "\n", 2, {}));
    rows.push_back(split_of("four_lines_only", "0\n99\nABCD\n\n", 2, {}));
    // A path line that did not fit is never used cut short, not even when the cut path
    // names a file: the job would read another file than it was given.
    rows.push_back(split_of("input_line_of_80_beside_its_cut_name",
                            "0\n99\nABCD\n\n" + std::string(79, 'i') + "n\n", 2,
                            {{std::string(79, 'i'), "abc"}}));
    // split_of supplies only file.ini and in.bin, so the file with the cut name is added to the
    // row just pushed; this must stay directly after that push_back.
    rows.back().given.emplace(std::string(79, 'i'), "abc");
    const std::string cut_part_path(79, 'p');
    // The file with the cut name holds a complete set of "abc", so a join that used the shortened
    // path would succeed and leave _temp_ and s_ behind.
    rows.push_back({"join_line_of_80_beside_its_cut_name",
                    '9',
                    {{"file.ini", "0\n99\nABCD\n\n" + cut_part_path + "0\n"},
                     {cut_part_path, "ZQWKABCD!sHF9S~"}},
                    2,
                    {{cut_part_path, "ZQWKABCD!sHF9S~"}}});
    rows.push_back({"join_four_lines_only", '9', {{"file.ini", "0\n99\nABCD\nout\n"}}, 2, {}});
    rows.push_back({"join_long_line", '9', {{"file.ini", long_line + "\n\n\n\ns00.txt\n"}}, 2, {}});
    return rows;
}

class BadInputs : public ProgramTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, GiveTheirStatusAndLeaveExactlyTheseFiles) {
    const BadInput& row = GetParam();
    for (const auto& [path, content] : row.given) write_file(path, content);
    write_file("_123flag_", std::string(1, row.mode));
    EXPECT_EQ(run_textparts(), row.status == 0 ? 0 : 1);
    EXPECT_EQ(flag(), status_line(row.status));
    Files expected{"_123flag_", "file.ini"};
    for (const auto& [path, content] : row.left) expected.push_back(path);
    std::sort(expected.begin(), expected.end());
    // Fatal on a mismatch, because the loop below reads the listed files. An unexpected extra file
    // fails here as well as a missing one.
    ASSERT_EQ(list_files(), expected);
    for (const auto& [path, content] : row.left) {
        // A nullopt entry has only its presence checked, by the listing above. Comparing as hex
        // keeps control bytes legible in a failure message.
        if (content) {
            EXPECT_EQ(hex(read_file(path)), hex(*content)) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<BadInput>& row) {
                             // GoogleTest accepts only unique names made of letters, digits and
                             // underscores here, so new rows must be named that way.
                             return row.param.name;
                         });

}  // namespace
}  // namespace textparts::test
