/*
 * Checks that names written for the parts of a set read back to the same prefix and number, and
 * that near misses are refused. Tables of names go through the strict readers, which take a name
 * only as it is written, and through read_part_name, which also takes the changes a download can
 * make. Loops over every part number then join the writers to the readers, for data parts and for
 * recovery parts.
 */
#include "sets/part_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "parts/part_format.hpp"

namespace textparts {
namespace {

// A name or path, and what it is as a part: its prefix, or not a part at all.
struct PartNameCase {
    std::string name;
    // An empty prefix does not mean a refusal: 00.txt is a part whose prefix is empty, so is_part
    // has to be looked at first.
    std::string prefix;  // when it is one
    bool is_part;
    bool first = false;
};

// The last two digits before .txt are the number and everything ahead of them, directories
// included, is the prefix: out/report_txt42.txt gives out/report_txt. One digit is too few, and
// the extension must be in lower case.
const PartNameCase kPartNameCases[] = {
    {"report_txt00.txt", "report_txt", true, true},
    {"report_txt07.txt", "report_txt", true},
    {"report_txt99.txt", "report_txt", true},
    {"out/report_txt42.txt", "out/report_txt", true},
    {"C:\\sets\\a12.txt", "C:\\sets\\a", true},
    {"00.txt", "", true, true},
    {"dir/00.txt", "dir/", true, true},
    {"report_txt7.txt", "", false},
    {"report_txtx7.txt", "", false},
    {"report_txt07.TXT", "", false},
    {"report_txt07.txt ", "", false},
    {"report_txt07txt", "", false},
    {"0.txt", "", false},
    {"a/0.txt", "", false},
    {".txt", "", false},
    {"", "", false},
    {"\xD9\xA1\xD9\xA2.txt", "", false},  // Arabic-Indic digits are no part number
};

TEST(PartNames, ReadsAPartsNameIntoItsPrefix) {
    for (const PartNameCase& c : kPartNameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looks_like_part(c.name), c.is_part);
        EXPECT_EQ(is_first_part_name(c.name), c.first);
        // The preset text shows that a refused name leaves the caller's string as it was.
        std::string prefix = "untouched";
        EXPECT_EQ(prefix_of_part(c.name, prefix), c.is_part);
        EXPECT_EQ(prefix, c.is_part ? c.prefix : "untouched");
    }
}

// A name as a browser or a file manager may have changed it, and what it reads as.
struct GivenNameCase {
    std::string name;
    std::string prefix;
    int number;
    bool is_part;
};

// One copy mark may stand between the number and the extension: digits in parentheses, after one
// space or none. It is taken off before the number is read, so 2024 (1).txt gives prefix 20 and
// number 24. Two marks, two spaces or an empty mark are refused, and the extension may be in
// either case.
const GivenNameCase kGivenNameCases[] = {
    {"data_bin03.txt", "data_bin", 3, true},
    {"data_bin03 (1).txt", "data_bin", 3, true},
    {"data_bin03(2).txt", "data_bin", 3, true},
    {"data_bin03 (12).txt", "data_bin", 3, true},
    {"data_bin03.TXT", "data_bin", 3, true},
    {"data_bin03 (1).Txt", "data_bin", 3, true},
    {"dir/my file_txt00 (3).txt", "dir/my file_txt", 0, true},
    {"42.txt", "", 42, true},
    {"2024 (1).txt", "20", 24, true},
    {"data_bin03 ().txt", "", 0, false},
    {"data_bin03 (x).txt", "", 0, false},
    {"data_bin03 (1.txt", "", 0, false},
    {"data_bin03  (1).txt", "", 0, false},
    {"data_bin (1).txt", "", 0, false},
    {"data_bin03 (1) (2).txt", "", 0, false},
    {"(1).txt", "", 0, false},
    {"data_bin03.txt.txt", "", 0, false},
    {"data_bin03.text", "", 0, false},
};

TEST(PartNames, ReadsANameABrowserGaveAPart) {
    for (const GivenNameCase& c : kGivenNameCases) {
        SCOPED_TRACE(c.name);
        // No part has the number -1, so a refused name that still wrote a number would show, even
        // if it wrote 0.
        PartName part{.prefix = "untouched", .number = -1};
        EXPECT_EQ(read_part_name(c.name, part), c.is_part);
        EXPECT_EQ(part.prefix, c.is_part ? c.prefix : "untouched");
        EXPECT_EQ(part.number, c.is_part ? c.number : -1);
    }
    // Every name the parts are written under reads as itself.
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        PartName part;
        ASSERT_TRUE(read_part_name(part_file_name("out/a", number), part));
        EXPECT_EQ(part.prefix, "out/a");
        EXPECT_EQ(part.number, number);
    }
}

TEST(PartNames, NamesEveryPartOfASetSoThatItReadsBack) {
    EXPECT_EQ(part_number_text(0), "00");
    EXPECT_EQ(part_number_text(7), "07");
    EXPECT_EQ(part_number_text(42), "42");
    EXPECT_EQ(part_file_name("notes_odt", 0), "notes_odt00.txt");
    EXPECT_EQ(part_file_name("notes_odt", 9), "notes_odt09.txt");
    EXPECT_EQ(part_file_name("notes_odt", 10), "notes_odt10.txt");
    EXPECT_EQ(part_file_name("out/a", 99), "out/a99.txt");
    EXPECT_EQ(part_file_name("", 3), "03.txt");
    EXPECT_EQ(part_file_name("x", 0), "x" + std::string(part_format::kFirstPartSuffix));
    // The round trip rests on numbers of exactly two digits. Were 100 written with three, the name
    // would read back with the prefix dir/set_bin1 and the number 0.
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::string name = part_file_name("dir/set_bin", number);
        std::string prefix;
        ASSERT_TRUE(prefix_of_part(name, prefix)) << name;
        EXPECT_EQ(prefix, "dir/set_bin");
        EXPECT_EQ(is_first_part_name(name), number == 0);
    }
}

TEST(PartNames, ARecoveryPartsNameReadsBackAndNoDataPartsNameReadsAsOne) {
    EXPECT_EQ(recovery_part_file_name("report_txt", 0), "report_txt.r00.txt");
    EXPECT_EQ(recovery_part_file_name("out/a", 42), "out/a.r42.txt");
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        PartName part;
        ASSERT_TRUE(read_recovery_part_name(recovery_part_file_name("dir/set_bin", number), part));
        EXPECT_EQ(part.prefix, "dir/set_bin");
        EXPECT_EQ(part.number, number);
        EXPECT_FALSE(read_recovery_part_name(part_file_name("dir/set_bin", number), part));
    }
    struct Case {
        std::string_view name;
        std::string_view prefix;
        int number;
        bool is_recovery;
    };
    // The mark is .r and two digits, in either case, and needs a prefix ahead of it, so .r00.txt
    // is refused although 00.txt is a data part. Only the last mark counts: dir/.r.r01.txt keeps
    // dir/.r as its prefix.
    constexpr Case kCases[] = {
        {"a_txt.R07.TXT", "a_txt", 7, true}, {"a_txt.r07 (1).txt", "a_txt", 7, true},
        {".r00.txt", "", 0, false},          {"a_txt.r7.txt", "", 0, false},
        {"a_txtr00.txt", "", 0, false},      {"a_txt.x00.txt", "", 0, false},
        {"a_txt.r00.txt.gz", "", 0, false},  {"dir/.r.r01.txt", "dir/.r", 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PartName part{.prefix = "untouched", .number = -1};
        EXPECT_EQ(read_recovery_part_name(c.name, part), c.is_recovery);
        EXPECT_EQ(part.prefix, c.is_recovery ? c.prefix : "untouched");
        EXPECT_EQ(part.number, c.is_recovery ? c.number : -1);
    }
}

}  // namespace
}  // namespace textparts
