/*
 * Checks the file-level encode and decode steps and the naming of the output file. The two steps
 * meet in `_temp_` in the working directory: `encode_file` packs an input into it, and
 * `decode_file` unpacks it into a file whose name comes from `output_name_for`. The tests look at
 * the returned status and also at what is on disk afterwards, since a failed call must not harm
 * files that were there before. Expected texts are either written out by hand or taken from
 * `test::encode`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec/decoder.hpp"
#include "codec/encoder.hpp"
#include "codec/output_name.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/files.hpp"

namespace textparts {
namespace {

using test::exists;
using test::list_files;
using test::read_file;
using test::write_file;
using Files = std::vector<std::string>;

// A dot goes in behind the last underscore, so "x_y_z" gives "x_y_.z". With no underscore, or only
// one at the very front, an underscore is appended instead: "_x" gives "_x_". Either way the name
// grows by one, so 39 characters become 40.
TEST(OutputName, GetsOneCharacterMoreThanTheSetName) {
    const std::pair<const char*, const char*> table[] = {{"report_txt", "report_.txt"},
                                                         {"archive.tar_gz", "archive.tar_.gz"},
                                                         {"my file_txt", "my file_.txt"},
                                                         {"data", "data_"},
                                                         {"my_notes", "my_.notes"},
                                                         {"x_y_z", "x_y_.z"},
                                                         {".profile", ".profile_"},
                                                         {"_x", "_x_"},
                                                         {"a_", "a_."},
                                                         {"", "_"},
                                                         {"abc_", "abc_."},
                                                         {"_", "__"}};
    for (const auto& [set_name, output] : table)
        EXPECT_EQ(output_name_for(set_name), output) << set_name;
    EXPECT_EQ(output_name_for(std::string(39, 'n')).size(), 40u);
}

// gtest builds a new fixture object for each test, so no test sees another's `dir_`. The tests use
// relative paths and count on finding no leftover `_temp_`.
class EncoderStage : public ::testing::Test {
  protected:
    test::ScratchDir dir_;
};

TEST_F(EncoderStage, WritesThePackedTextOfTheInput) {
    // "}35YK" is a run of three 5A that also carries the first 5B; "|31K" is the final run of the
    // three 5B left, and "~" ends the text.
    write_file("in.bin", test::from_hex("5A 5A 5A 5B 5B 5B 5B"));
    ASSERT_EQ(encode_file("in.bin"), status::ok);
    EXPECT_EQ(read_file("_temp_"), "}35YK|31K~");
    write_file("empty", "");
    ASSERT_EQ(encode_file("empty"), status::ok);
    EXPECT_EQ(read_file("_temp_"), "~");
}

TEST_F(EncoderStage, ReadsBackslashPathsAndChunkBoundaries) {
    std::filesystem::create_directories("sub/dir");
    for (const std::size_t size : {199999u, 200000u, 200001u, 400000u, 400001u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        // For sizes 400000 and 400001 the run covers offsets 199997 to 200003, so it straddles the
        // 200000-byte chunk end.
        bytes.replace(size / 2 - 3, 7, 7, 'q');  // a run somewhere inside
        write_file("sub/dir/in.bin", bytes);
        ASSERT_EQ(encode_file("sub\\dir\\in.bin"), status::ok);
        EXPECT_EQ(read_file("_temp_"), test::encode(bytes).bytes) << size;
    }
}

// The old text survives only if the input is opened before the work file is truncated.
TEST_F(EncoderStage, AnInputThatCantBeOpenedLeavesTheWorkFileAlone) {
    write_file("_temp_", "older text~");
    std::filesystem::create_directory("a directory");
    for (const char* path : {"missing.bin", "", "a directory"}) {
        EXPECT_EQ(encode_file(path), status::no_input) << path;
        EXPECT_EQ(read_file("_temp_"), "older text~");
    }
}

TEST_F(EncoderStage, NeverOverwritesItsOwnInput) {
    write_file("_temp_", "precious bytes");
    // `d` has to exist for "d\..\_temp_" to resolve. The three spellings reach one file, so
    // comparing path strings would not be enough.
    std::filesystem::create_directory("d");
    for (const char* path : {"_temp_", ".\\_temp_", "d\\..\\_temp_"}) {
        EXPECT_EQ(encode_file(path), status::failed) << path;
        EXPECT_EQ(read_file("_temp_"), "precious bytes");
    }
}

TEST_F(EncoderStage, AWorkFileThatCantBeCreatedIsStatusThree) {
    write_file("in.bin", "abc");
    // A directory holding the name keeps a file from being created there.
    std::filesystem::create_directory("_temp_");
    EXPECT_EQ(encode_file("in.bin"), status::failed);
}

class DecoderStage : public ::testing::Test {
  protected:
    test::ScratchDir dir_;
};

TEST_F(DecoderStage, WritesTheOutputFileNamedAfterTheSet) {
    std::filesystem::create_directory("out");
    write_file("_temp_", "}35YK|31K~");
    ASSERT_EQ(decode_file("out", "report_txt"), status::ok);
    EXPECT_EQ(read_file("out/report_.txt"), test::from_hex("5A 5A 5A 5B 5B 5B 5B"));
    // A trailing backslash stays: the path then holds two.
    ASSERT_EQ(decode_file("out\\", "data"), status::ok);
    EXPECT_EQ(read_file("out/data_"), test::from_hex("5A 5A 5A 5B 5B 5B 5B"));
    // No directory: the working directory.
    ASSERT_EQ(decode_file("", "abc_"), status::ok);
    EXPECT_TRUE(exists("abc_."));
    EXPECT_EQ(read_file("_temp_"), "}35YK|31K~");
}

TEST_F(DecoderStage, EmptyAndUnterminatedWorkFilesEndTheText) {
    // A group or run record cut short adds no bytes, yet the status stays ok.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""}, {"~", ""}, {"4SAF", test::from_hex("12 34 56")}, {"}35Y", ""}, {"4SA", ""}};
    for (const auto& [text, bytes] : cases) {
        write_file("_temp_", text);
        ASSERT_EQ(decode_file("", "x"), status::ok) << text;
        EXPECT_EQ(read_file("x_"), bytes) << text;
    }
}

TEST_F(DecoderStage, DamagedTextIsStatusFourWithTheHeldBytesDropped) {
    // The lone "0" holds six bits, too few for a byte. The three bytes of "4SAF" were still in the
    // buffer, so none reach the file.
    write_file("_temp_", "4SAF0~");
    EXPECT_EQ(decode_file("", "x"), status::damaged);
    EXPECT_EQ(read_file("x_"), "");
}

TEST_F(DecoderStage, FileFailuresAreStatusThree) {
    EXPECT_EQ(decode_file("", "x"), status::failed);  // no work file
    // Without a work file, no empty output file may be left behind.
    EXPECT_EQ(list_files(), Files{});
    write_file("_temp_", "4SAF~");
    EXPECT_EQ(decode_file("missing dir", "x"), status::failed);
    EXPECT_EQ(list_files(), Files{"_temp_"});
}

// Text mode drops the CR of a CR LF, so such a work file delivers fewer characters than its
// size; that is a read that failed, not a shorter text.
TEST_F(DecoderStage, AWorkFileThatReadsShortIsStatusThree) {
    // Eleven bytes on disk, ten characters once the CR is gone.
    write_file("_temp_", "4SAF\r\n4SAF~");
    EXPECT_EQ(decode_file("", "x"), status::failed);
}

TEST_F(DecoderStage, NeverReplacesTheWorkFileOrTheFlagFile) {
    write_file("_temp_", "4SAF~");
    write_file("_123flag_", "9");
    std::filesystem::create_directory("d");
    // "_temp" has its only underscore in front, so its output name is "_temp_", the work file
    // itself; "_123flag" likewise gives the flag file. The second call goes through "d\..",
    // another spelling of the working directory.
    EXPECT_EQ(decode_file("", "_temp"), status::failed);
    EXPECT_EQ(decode_file("d\\..", "_123flag"), status::failed);
    EXPECT_EQ(read_file("_temp_"), "4SAF~");
    EXPECT_EQ(read_file("_123flag_"), "9");
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_"}));
}

}  // namespace
}  // namespace textparts
