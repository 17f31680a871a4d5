// tparts end to end: the checksum file that split writes unless told not to, what join and
// verify say of a set without one, and verify's check of packed text of any length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sha256.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// A path tparts puts together from a directory and a name, as the system writes it.
std::string native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

std::string sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return platform::to_hex(hash.finish());
}

Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

class Checksums : public ::testing::Test {
  protected:
    ScratchDir dir_;
};

// With no option, split writes NAME.sha256 beside the parts, naming the file: verify and
// join check the rebuilt bytes against it, join restores the file's own name, and sha256sum
// accepts it. --checksum, kept for the scripts written when it was needed, changes nothing.
TEST_F(Checksums, SplitWritesTheChecksumFileUnasked) {
    const std::string bytes = random_bytes(100000, 31);
    write_file("set.dat", bytes);
    fs::create_directories("out");
    fs::create_directories("asked");
    const TpartsRun run = run_tparts({"split", "-s", "0", "-o", "out", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const TpartsRun asked =
        run_tparts({"split", "--checksum", "-s", "0", "-o", "asked", "set.dat"});
    ASSERT_EQ(asked.exit_code, 0) << asked.err;
    const Files set{"set_dat.sha256", "set_dat00.txt", "set_dat01.txt",
                    "set_dat02.txt",  "set_dat03.txt", "set_dat04.txt"};
    ASSERT_EQ(list_files("out"), set);
    EXPECT_EQ(list_files("asked"), set);
    for (const std::string& name : set) {
        EXPECT_TRUE(read_file("out/" + name) == read_file("asked/" + name)) << name;
    }
    EXPECT_EQ(read_file("out/set_dat.sha256"), sha256_of(bytes) + "  set.dat\n");

    const TpartsRun verify = run_tparts({"verify", "out"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, native("out/set_dat00.txt") + ": sound, 5 parts, 100000 bytes, matches " +
                              native("out/set_dat.sha256") + "\n");
    EXPECT_EQ(verify.err, "");
    const TpartsRun join = run_tparts({"join", "-o", "out", "out"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, "tparts: " + native("out/set.dat") + ": matches " +
                            native("out/set_dat.sha256") + "\n");
    EXPECT_TRUE(read_file("out/set.dat") == bytes);
    EXPECT_EQ(list_files("out").size(), set.size() + 1);
    EXPECT_EQ(list_files(".").size(), 2 * set.size() + 2);  // and set.dat itself
#ifndef _WIN32
    // The file's own tool takes it as it is, beside the rebuilt file.
    EXPECT_EQ(std::system("cd out && sha256sum --check --strict --quiet set_dat.sha256"), 0);
#endif
}

// --no-checksum writes the parts alone. A sound set then still verifies and joins (exit 0),
// but each says, in one line, that nothing confirmed the content: parts of equal size
// swapped, or taken from two versions of the file, would pass unseen. verify says it in
// its result, which -q leaves; join in a note, which -q leaves out.
TEST_F(Checksums, JoinAndVerifySayTheContentIsNotConfirmed) {
    const std::string bytes = random_bytes(100000, 32);
    write_file("set.dat", bytes);
    const TpartsRun split = run_tparts({"split", "--no-checksum", "-s", "0", "set.dat"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
    Files expected{"set.dat",       "set_dat00.txt", "set_dat01.txt",
                   "set_dat02.txt", "set_dat03.txt", "set_dat04.txt"};
    EXPECT_EQ(list_files(), expected);

    const std::string unconfirmed = "content not confirmed: there is no set_dat.sha256\n";
    for (const char* quiet : {"", "-q"}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> verify_arguments{"verify", "set_dat02.txt"};
        if (*quiet != '\0') verify_arguments.emplace_back(quiet);
        const TpartsRun verify = run_tparts(verify_arguments);
        EXPECT_EQ(verify.exit_code, 0) << verify.err;
        // -q leaves the result off.
        EXPECT_EQ(verify.out, *quiet != '\0'
                                  ? std::string()
                                  : "set_dat00.txt: sound, 5 parts, 100000 bytes, " + unconfirmed);
        EXPECT_EQ(verify.err, "");
    }

    const TpartsRun join = run_tparts({"join", "set_dat00.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.out, "");
    EXPECT_EQ(join.err,
              "tparts: set_.dat: content not confirmed: there is no set_dat.sha256 (it "
              "would also bring back the file's original name)\n");
    EXPECT_TRUE(read_file("set_.dat") == bytes);
    const TpartsRun quiet = run_tparts({"join", "-q", "--output", "quiet.dat", "set_dat00.txt"});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(read_file("quiet.dat") == bytes);
    const TpartsRun to_stdout = run_tparts({"join", "--stdout", "set_dat00.txt"});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_TRUE(to_stdout.out == bytes);
    EXPECT_EQ(to_stdout.err, "tparts: standard output: " + unconfirmed);
    expected.emplace_back("quiet.dat");
    expected.emplace_back("set_.dat");
    EXPECT_EQ(list_files(), sorted(expected));
}

// A set split again with --force and --no-checksum keeps no checksum of the older set,
// which would no longer hold.
TEST_F(Checksums, AForcedSplitTakesTheOlderChecksumAway) {
    write_file("set.dat", random_bytes(5000, 33));
    ASSERT_EQ(run_tparts({"split", "set.dat"}).exit_code, 0);
    EXPECT_EQ(list_files(), sorted({"set.dat", "set_dat.sha256", "set_dat00.txt"}));
    write_file("set.dat", random_bytes(5000, 34));
    const TpartsRun forced = run_tparts({"split", "-f", "--no-checksum", "set.dat"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(list_files(), sorted({"set.dat", "set_dat00.txt"}));
}

TEST_F(Checksums, BothOptionsAtOnceAreAUsageError) {
    write_file("set.dat", "bytes");
    const TpartsRun run = run_tparts({"split", "--checksum", "--no-checksum", "set.dat"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tparts: --checksum excludes --no-checksum\n");
    EXPECT_EQ(list_files(), Files{"set.dat"});
}

TEST_F(Checksums, TheHelpSaysWhatTheDefaultIs) {
    const TpartsRun split = run_tparts({"split", "--help"});
    EXPECT_EQ(split.exit_code, 0);
    EXPECT_NE(split.out.find("--no-checksum"), std::string::npos) << split.out;
    EXPECT_NE(split.out.find("against it (the default)"), std::string::npos) << split.out;
    const TpartsRun join = run_tparts({"join", "--help"});
    EXPECT_NE(join.out.find("without one a note says that its content could not be confirmed"),
              std::string::npos)
        << join.out;
    EXPECT_EQ(list_files(), Files{});
}

// 1,100,000 characters hidden between a final run and its end mark, more than the check
// keeps: the decoder stops at the final run and the checksum holds for what it decodes, so
// only the comparison with the encoder's text finds them.
TEST(VerifyChecksText, OfAnyLengthBehindAFinalRun) {
    const ScratchDir dir;
    write_file("z.bin", std::string(100, '\0'));
    ASSERT_EQ(run_tparts({"split", "--checksum", "z.bin"}).exit_code, 0);
    std::string part = read_file("z_bin00.txt");
    ASSERT_EQ(part.back(), '~');
    std::string junk;
    for (int i = 0; i < 550000; ++i) junk += "ab";
    // The first 'a' stands where the end mark stood: that byte of the file is named.
    const std::size_t junk_at = part.size() - 1;
    part.insert(junk_at, junk);
    write_file("z_bin00.txt", part);
    const TpartsRun run = run_tparts({"verify", "z_bin00.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tparts: z_bin00.txt: damaged packed text at offset " +
                           std::to_string(junk_at) +
                           " (character 5 of its packed text, 5 of the set's): 'a' where the "
                           "encoder writes '~'\n");
    EXPECT_EQ(list_files(), sorted({"z.bin", "z_bin.sha256", "z_bin00.txt"}));
}

}  // namespace
}  // namespace textparts::test
