// tparts end to end: split --recovery writes recovery parts beside the data parts, which
// stay what they are without them; their parity rebuilds lost data parts through the
// recovery library's Rebuilder; info shows them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sha256.hpp"
#include "recovery/rebuilder.hpp"
#include "recovery/recovery_part_text.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

// A path tparts puts together from a directory and a name, as the system writes it.
std::string native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

namespace fs = std::filesystem;
using Files = std::vector<std::string>;
using recovery::Manifest;
using recovery::RecoveryLayout;
using recovery::RecoveryPartReader;

constexpr std::uint32_t kPartSize = 50000;  // --size 1

const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

recovery::Sha256 sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes_of(bytes), bytes.size());
    return hash.finish();
}

std::string two_digits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

Files data_parts(const std::string& prefix, int count) {
    Files names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + two_digits(i) + ".txt");
    return names;
}

Files recovery_parts(const std::string& prefix, int count) {
    Files names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + ".r" + two_digits(i) + ".txt");
    return names;
}

Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

int count_data_parts(const std::string& dir, const std::string& prefix) {
    int count = 0;
    while (exists(dir + "/" + prefix + two_digits(count) + ".txt")) ++count;
    return count;
}

// The parity streams R recovery parts of S characters carry, as the format gives them: a
// part holds floor((3S - 15) / 4) payload bytes, 6 of them the version, index and CRC, the
// manifest 69 bytes, the names and 32 per data part.
int parity_streams_for(int data_parts, int recovery, std::uint32_t size, std::size_t set_name,
                       std::size_t file_name) {
    const std::uint64_t manifest = 69 + set_name + file_name + 32 * std::uint64_t(data_parts);
    const std::uint64_t room = (3 * std::uint64_t{size} - 15) / 4 - 6 - manifest;
    return static_cast<int>(room * static_cast<std::uint64_t>(recovery) / size);
}

// A recovery part file read through the library's reader, its parity handed on.
struct ReadPart {
    RecoveryPartReader::Fault fault = RecoveryPartReader::Fault::none;
    Manifest manifest;
    std::vector<std::uint8_t> manifest_bytes;
    int index = -1;
};

ReadPart read_recovery_part(const std::string& text, recovery::ParitySink* sink = nullptr) {
    auto reader = std::make_unique<RecoveryPartReader>(sink);
    // In pieces, as a file is read.
    for (std::size_t at = 0; at < text.size(); at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, text.size() - at);
        reader->take(bytes_of(text) + at, bytes_of(text) + at + n);
    }
    ReadPart part;
    part.fault = reader->finish();
    if (part.fault != RecoveryPartReader::Fault::none) return part;
    part.manifest = reader->manifest();
    part.manifest_bytes.assign(reader->manifest_bytes().begin(), reader->manifest_bytes().end());
    part.index = reader->index();
    return part;
}

class ToRebuilder : public recovery::ParitySink {
  public:
    explicit ToRebuilder(recovery::Rebuilder& rebuilder) : rebuilder_(rebuilder) {}
    void parity(const std::uint8_t* bytes, std::size_t count) override {
        rebuilder_.take(bytes, bytes + count);
    }

  private:
    recovery::Rebuilder& rebuilder_;
};

// The lost data parts rebuilt from the files left in `dir` (the data parts not lost and every
// recovery part), through the library's Rebuilder; empty when it says it can't.
std::vector<std::string> rebuild(const std::string& dir, const std::string& prefix,
                                 const Manifest& manifest, std::size_t manifest_length,
                                 const std::vector<int>& lost) {
    const auto layout = RecoveryLayout::make({manifest.data_parts, manifest.recovery_parts,
                                              manifest.part_size, manifest.last_part_length,
                                              static_cast<std::uint32_t>(manifest_length)});
    if (!layout) return {};
    std::vector<std::uint8_t> memory(recovery::Rebuilder::memory_for(*layout, lost.size()));
    const auto intact =
        std::make_unique<bool[]>(static_cast<std::size_t>(layout->recovery_parts()));
    std::fill_n(intact.get(), layout->recovery_parts(), true);
    auto rebuilder = std::make_unique<recovery::Rebuilder>(
        *layout, lost,
        std::span<const bool>(intact.get(), static_cast<std::size_t>(layout->recovery_parts())),
        memory);
    if (!rebuilder->can_rebuild()) return {};
    for (int i = 0; i < layout->data_parts(); ++i) {
        if (std::find(lost.begin(), lost.end(), i) != lost.end()) continue;
        const std::string part = read_file(dir + "/" + prefix + two_digits(i) + ".txt");
        EXPECT_TRUE(rebuilder->begin_data(i));
        rebuilder->take(bytes_of(part), bytes_of(part) + part.size());
        EXPECT_TRUE(rebuilder->end_source()) << "data part " << i;
    }
    ToRebuilder parity(*rebuilder);
    for (int r = 0; r < layout->recovery_parts(); ++r) {
        EXPECT_TRUE(rebuilder->begin_recovery(r));
        const ReadPart read = read_recovery_part(
            read_file(dir + "/" + prefix + ".r" + two_digits(r) + ".txt"), &parity);
        EXPECT_EQ(read.fault, RecoveryPartReader::Fault::none) << "recovery part " << r;
        EXPECT_TRUE(rebuilder->end_source()) << "recovery part " << r;
    }
    EXPECT_TRUE(rebuilder->complete());
    std::vector<std::string> rebuilt;
    for (std::size_t t = 0; t < lost.size(); ++t) {
        const auto bytes = rebuilder->rebuilt(t);
        rebuilt.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return rebuilt;
}

// Everything a set with recovery parts must hold: the data parts byte for byte those of a
// split without them, each recovery part no longer than the part size, of part-file bytes
// only, carrying the same manifest with the set's facts, and parity that rebuilds the stated
// number of lost data parts. Answers the guarantee the parts give.
int check_recovery_set(const std::string& dir, const std::string& plain_dir,
                       const std::string& prefix, const std::string& file_name,
                       const std::string& bytes, int recovery) {
    const int data = count_data_parts(dir, prefix);
    EXPECT_GT(data, 1);
    EXPECT_EQ(count_data_parts(plain_dir, prefix), data);
    Files expected = data_parts(prefix, data);
    const Files recovery_names = recovery_parts(prefix, recovery);
    expected.insert(expected.end(), recovery_names.begin(), recovery_names.end());
    expected.push_back(prefix + ".sha256");
    EXPECT_EQ(list_files(dir), sorted(expected));
    Files plain = data_parts(prefix, data);
    plain.push_back(prefix + ".sha256");
    EXPECT_EQ(list_files(plain_dir), sorted(plain));
    for (const std::string& name : data_parts(prefix, data)) {
        EXPECT_TRUE(read_file(dir + "/" + name) == read_file(plain_dir + "/" + name)) << name;
    }
    EXPECT_EQ(read_file(dir + "/" + prefix + ".sha256"),
              read_file(plain_dir + "/" + prefix + ".sha256"));

    std::vector<std::uint8_t> first_manifest;
    Manifest manifest;
    for (int r = 0; r < recovery; ++r) {
        const std::string& name = recovery_names[static_cast<std::size_t>(r)];
        const std::string text = read_file(dir + "/" + name);
        EXPECT_LE(text.size(), kPartSize) << name;
        EXPECT_EQ(text.substr(0, 4), "ZQWR") << name;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return c >= 0x21 && c <= 0x7E;
        })) << name;
        const ReadPart read = read_recovery_part(text);
        EXPECT_EQ(read.fault, RecoveryPartReader::Fault::none) << name;
        EXPECT_EQ(read.index, r) << name;
        if (r == 0) {
            first_manifest = read.manifest_bytes;
            manifest = read.manifest;
        }
        EXPECT_EQ(read.manifest_bytes, first_manifest) << name;
    }
    EXPECT_EQ(manifest.data_parts, data);
    EXPECT_EQ(manifest.recovery_parts, recovery);
    EXPECT_EQ(manifest.part_size, kPartSize);
    const std::string last = read_file(dir + "/" + prefix + two_digits(data - 1) + ".txt");
    EXPECT_EQ(manifest.last_part_length, last.size());
    EXPECT_EQ(manifest.file_size, bytes.size());
    EXPECT_EQ(manifest.file_sha256, sha256_of(bytes));
    EXPECT_EQ(manifest.file_name.view(), file_name);
    EXPECT_EQ(manifest.set_name.view(), prefix);
    for (int i = 0; i < data; ++i) {
        EXPECT_EQ(manifest.part_sha256[static_cast<std::size_t>(i)],
                  sha256_of(read_file(dir + "/" + prefix + two_digits(i) + ".txt")))
            << "part " << i;
    }
    const int streams =
        parity_streams_for(data, recovery, kPartSize, prefix.size(), file_name.size());
    EXPECT_EQ(manifest.parity_streams, streams);

    // Lost parts up to the guarantee come back byte for byte: the first ones, and the last
    // (the shorter one) with them.
    std::vector<int> lost;
    lost.reserve(static_cast<std::size_t>(std::min(streams, data)));
    for (int i = 0; i < std::min(streams, data) - 1; ++i) lost.push_back(i);
    lost.push_back(data - 1);
    const std::vector<std::string> rebuilt =
        rebuild(dir, prefix, manifest, first_manifest.size(), lost);
    EXPECT_EQ(rebuilt.size(), lost.size());
    for (std::size_t t = 0; t < rebuilt.size(); ++t) {
        const std::string name = prefix + two_digits(lost[t]) + ".txt";
        EXPECT_TRUE(rebuilt[t] == read_file(dir + "/" + name)) << name;
    }
    // One more is beyond them.
    if (streams < data) {
        std::vector<int> too_many;
        for (int i = 0; i <= streams; ++i) too_many.push_back(i);
        EXPECT_TRUE(rebuild(dir, prefix, manifest, first_manifest.size(), too_many).empty());
    }
    return streams;
}

std::string guarantee_line(const std::string& shown, int recovery, int guarantee) {
    return "tparts: " + shown + ": " + std::to_string(recovery) + " recovery parts: any " +
           std::to_string(guarantee) +
           (guarantee == 1 ? " lost or damaged part" : " lost or damaged parts") +
           " can be rebuilt\n";
}

class RecoverySplit : public ::testing::Test {
  protected:
    ScratchDir dir_;
};

struct AskedCase {
    const char* name;
    const char* asked;
    // The recovery parts for a set of `data` parts.
    int (*recovery_for)(int data);
};

class RecoveryAsked : public RecoverySplit, public ::testing::WithParamInterface<AskedCase> {};

TEST_P(RecoveryAsked, WritesRecoveryPartsThatRebuildLostParts) {
    const std::string bytes = random_bytes(330000, 23);
    write_file("set.dat", bytes);
    const TpartsRun plain = run_tparts({"split", "-s", "1", "-o", "plain", "set.dat"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const TpartsRun run =
        run_tparts({"split", "-s", "1", "--recovery", GetParam().asked, "-o", "out", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const int data = count_data_parts("out", "set_dat");
    const int recovery = GetParam().recovery_for(data);
    const int guarantee = check_recovery_set("out", "plain", "set_dat", "set.dat", bytes, recovery);
    EXPECT_GE(guarantee, 1);
    EXPECT_EQ(run.err, guarantee_line("set.dat", recovery, guarantee));
    EXPECT_EQ(list_files("."), sorted([&] {
                  Files all{"set.dat"};
                  for (const auto& f : list_files("out")) all.push_back("out/" + f);
                  for (const auto& f : list_files("plain")) all.push_back("plain/" + f);
                  return all;
              }()));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RecoveryAsked,
    ::testing::Values(AskedCase{"Three", "3", [](int) { return 3; }},
                      // Rounded up, and never one, which could rebuild nothing.
                      AskedCase{"TenPercent", "10%",
                                [](int data) { return std::max(2, (data + 9) / 10); }},
                      AskedCase{"HalfThePercent", "50%", [](int data) { return (data + 1) / 2; }},
                      AskedCase{"AHundred", "100", [](int) { return 100; }}),
    [](const ::testing::TestParamInfo<AskedCase>& param) { return std::string(param.param.name); });

// Standard input is counted as it is copied aside, and its recovery parts are those of the
// same bytes split from a file.
TEST_F(RecoverySplit, StandardInputGetsTheSameRecoveryParts) {
    const std::string bytes = random_bytes(260000, 5);
    write_file("set.dat", bytes);
    const TpartsRun file =
        run_tparts({"split", "-s", "1", "--recovery", "4", "-o", "file", "set.dat"});
    ASSERT_EQ(file.exit_code, 0) << file.err;
    const TpartsRun piped = run_tparts(
        {"split", "-s", "1", "--recovery", "4", "--name", "set.dat", "-o", "piped", "-"}, bytes);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    const Files names = list_files("file");
    ASSERT_EQ(list_files("piped"), names);
    for (const std::string& name : names) {
        EXPECT_TRUE(read_file("file/" + name) == read_file("piped/" + name)) << name;
    }
    const int data = count_data_parts("piped", "set_dat");
    const int guarantee = parity_streams_for(data, 4, kPartSize, 7, 7);
    EXPECT_EQ(piped.err, guarantee_line("standard input", 4, guarantee));
    fs::create_directories("plain");
    ASSERT_EQ(run_tparts({"split", "-s", "1", "-o", "plain", "set.dat"}).exit_code, 0);
    check_recovery_set("piped", "plain", "set_dat", "set.dat", bytes, 4);
}

// The back end never sees the recovery parts: it joins the data parts beside them as before,
// and so do tparts' join and verify.
TEST_F(RecoverySplit, TheDataPartsJoinAsBeforeBesideRecoveryParts) {
    const std::string bytes = random_bytes(200000, 9);
    write_file("set.dat", bytes);
    ASSERT_EQ(run_tparts({"split", "-s", "1", "--recovery", "3", "-o", "out", "set.dat"}).exit_code,
              0);
    fs::create_directories("back");
    write_file("file.ini", "0\n100\nABCD\nback\nout\\set_dat00.txt\n");
    write_file("_123flag_", "9");
    ASSERT_EQ(run_textparts(), 0);
    EXPECT_EQ(read_file("_123flag_"), "0\r\n");
    // The back end names the file from the set name.
    EXPECT_EQ(list_files("back"), Files{"set_.dat"});
    EXPECT_TRUE(read_file("back/set_.dat") == bytes);
    const TpartsRun join = run_tparts({"join", "-o", "joined", "out"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file("joined/set.dat") == bytes);
    const TpartsRun verify = run_tparts({"verify", "out/set_dat00.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
}

struct Refusal {
    const char* name;
    std::vector<std::string> options;  // before the file
    int bytes;                         // of random input
    int exit_code;
    const char* message;  // what standard error holds
};

class RecoveryRefused : public RecoverySplit, public ::testing::WithParamInterface<Refusal> {};

// Nothing is written, and the message says why.
TEST_P(RecoveryRefused, WritesNothing) {
    const Refusal& refusal = GetParam();
    write_file("set.dat", random_bytes(static_cast<std::size_t>(refusal.bytes), 3));
    std::vector<std::string> arguments{"split", "-o", "out"};
    arguments.insert(arguments.end(), refusal.options.begin(), refusal.options.end());
    arguments.push_back("set.dat");
    const TpartsRun run = run_tparts(arguments);
    EXPECT_EQ(run.exit_code, refusal.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // No file anywhere; the directory named may have been made.
    EXPECT_EQ(list_files("."), Files{"set.dat"});
}

constexpr const char* kNotACount =
    "not a number of recovery parts 1-100 or a percentage of the parts 1%-1000%";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryRefused,
    ::testing::Values(
        Refusal{"None", {"--recovery", "0"}, 1000, 2, kNotACount},
        Refusal{"PastTheLimit", {"--recovery", "101"}, 1000, 2, kNotACount},
        Refusal{"NoPercent", {"--recovery", "0%"}, 1000, 2, kNotACount},
        Refusal{"APercentPastTheLimit", {"--recovery", "1001%"}, 1000, 2, kNotACount},
        Refusal{"AFraction", {"--recovery", "10.5%"}, 1000, 2, kNotACount},
        Refusal{"APercentAlone", {"--recovery", "%"}, 1000, 2, kNotACount},
        Refusal{"Negative", {"--recovery", "-3"}, 1000, 2, kNotACount},
        Refusal{"Words", {"--recovery", "ten"}, 1000, 2, kNotACount},
        // 15 parts at 1000% would take 150 recovery parts.
        Refusal{"MoreRecoveryPartsThanTheLimit",
                {"-s", "0", "--recovery", "1000%"},
                330000,
                1,
                "set.dat: --recovery 1000% would need 150 recovery parts for 15 parts, more than "
                "the limit of 100"},
        // One recovery part holds fewer parity bytes than a part has characters.
        Refusal{"OneRecoveryPart",
                {"-s", "1", "--recovery", "1"},
                300000,
                1,
                "set.dat: --recovery 1 (1 recovery part of 50000 characters): the recovery parts "
                "are too few to carry one part's worth of parity"},
        // 100 parts of 3000 characters: the manifest alone (3,283 bytes) fills a recovery part.
        Refusal{"NoRoomBesideTheManifest",
                {"-s", "3000", "-n", "100", "--recovery", "5"},
                220000,
                1,
                "a recovery part of this size has no room beside the set's manifest"},
        // 74 parity streams of 5,000,000 bytes.
        Refusal{"MoreMemoryThanTheBudget",
                {"-s", "7", "--recovery", "100"},
                1000,
                1,
                "set.dat: --recovery 100 would hold 74 parity streams of 5000000 bytes in "
                "memory, 370 MB, more than the split's 42 MB; ask for fewer recovery parts or a "
                "smaller --size"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// A set name with a space has a header whose space is no character; its recovery parts are
// refused rather than made wrong.
TEST_F(RecoverySplit, ASetNameWithASpaceIsRefused) {
    write_file("my set.dat", random_bytes(1000, 3));
    const TpartsRun run = run_tparts({"split", "--recovery", "2", "-o", "out", "my set.dat"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "tparts: my set.dat: --recovery 2: the set name holds a space, which "
              "recovery parts can't code yet (--name gives another)\n");
    EXPECT_EQ(list_files("."), Files{"my set.dat"});
    const TpartsRun named =
        run_tparts({"split", "--recovery", "2", "--name", "my_set.dat", "-o", "out", "my set.dat"});
    EXPECT_EQ(named.exit_code, 0) << named.err;
}

// A recovery part's name taken is refused as a data part's is, before anything is written;
// --force replaces it, but never a directory.
TEST_F(RecoverySplit, TakenRecoveryPartNamesNeedForce) {
    const std::string bytes = random_bytes(200000, 4);
    write_file("set.dat", bytes);
    fs::create_directories("out");
    write_file("out/set_dat.r01.txt", "mine");
    const TpartsRun run =
        run_tparts({"split", "-s", "1", "--recovery", "3", "-o", "out", "set.dat"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "tparts: " + native("out/set_dat.r01.txt") +
                           ": exists already (use --force to replace it)\n");
    EXPECT_EQ(list_files("out"), Files{"set_dat.r01.txt"});
    EXPECT_EQ(read_file("out/set_dat.r01.txt"), "mine");

    fs::create_directories("out/set_dat.r02.txt");
    const TpartsRun into_directory =
        run_tparts({"split", "-s", "1", "--recovery", "3", "-f", "-o", "out", "set.dat"});
    EXPECT_EQ(into_directory.exit_code, 1);
    EXPECT_EQ(into_directory.err, "tparts: " + native("out/set_dat.r02.txt") +
                                      ": is a directory, which --force does not replace\n");
    EXPECT_EQ(list_files("out"), Files{"set_dat.r01.txt"});
    EXPECT_EQ(read_file("out/set_dat.r01.txt"), "mine");

    fs::remove("out/set_dat.r02.txt");
    const TpartsRun forced =
        run_tparts({"split", "-s", "1", "--recovery", "3", "-f", "-o", "out", "set.dat"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    ASSERT_EQ(run_tparts({"split", "-s", "1", "-o", "plain", "set.dat"}).exit_code, 0);
    check_recovery_set("out", "plain", "set_dat", "set.dat", bytes, 3);
}

// A forced split replaces an older set whole: its recovery parts that the new set has no
// number for go too, while a file under such a name that is no recovery part of the set stays.
TEST_F(RecoverySplit, AForcedSplitRemovesTheOlderSetsRecoveryParts) {
    const std::string bytes = random_bytes(200000, 4);
    write_file("set.dat", bytes);
    ASSERT_EQ(run_tparts({"split", "-s", "1", "--recovery", "5", "-o", "out", "set.dat"}).exit_code,
              0);
    write_file("out/set_dat.r07.txt", "mine");
    const TpartsRun fewer =
        run_tparts({"split", "-s", "1", "--recovery", "2", "-f", "-o", "out", "set.dat"});
    ASSERT_EQ(fewer.exit_code, 0) << fewer.err;
    Files expected = data_parts("set_dat", count_data_parts("out", "set_dat"));
    for (const char* name :
         {"set_dat.sha256", "set_dat.r00.txt", "set_dat.r01.txt", "set_dat.r07.txt"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(list_files("out"), sorted(expected));
    EXPECT_EQ(read_file("out/set_dat.r07.txt"), "mine");
    const TpartsRun none = run_tparts({"split", "-s", "1", "-f", "-o", "out", "set.dat"});
    ASSERT_EQ(none.exit_code, 0) << none.err;
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const std::string& name) {
                                      return name == "set_dat.r00.txt" || name == "set_dat.r01.txt";
                                  }),
                   expected.end());
    EXPECT_EQ(list_files("out"), sorted(expected));
}

// A dry run names the recovery parts too, and refuses what the split refuses.
TEST_F(RecoverySplit, ADryRunNamesTheRecoveryParts) {
    write_file("set.dat", random_bytes(200000, 4));
    const TpartsRun run = run_tparts(
        {"split", "--dry-run", "-s", "1", "--recovery", "2", "--no-checksum", "set.dat"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const int data = 6;
    std::string expected;
    for (int i = 0; i < data - 1; ++i) expected += "set_dat" + two_digits(i) + ".txt  50000\n";
    expected += "set_dat05.txt  ";
    ASSERT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_NE(
        run.out.find("\nset_dat.r00.txt\nset_dat.r01.txt\nset.dat: 6 parts of 50000 characters"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(list_files("."), Files{"set.dat"});
}

// ---- info ---------------------------------------------------------------------------------

class RecoveryInfo : public RecoverySplit {
  protected:
    void SetUp() override {
        write_file("set.dat", random_bytes(200000, 8));
        const TpartsRun split =
            run_tparts({"split", "-s", "1", "--recovery", "3", "-o", "out", "set.dat"});
        ASSERT_EQ(split.exit_code, 0) << split.err;
        // What info says of the set without its recovery parts, as before them.
        fs::create_directories("plain");
        ASSERT_EQ(run_tparts({"split", "-s", "1", "-o", "plain", "set.dat"}).exit_code, 0);
        const TpartsRun plain = run_tparts({"info", "plain"});
        ASSERT_EQ(plain.exit_code, 0) << plain.err;
        set_lines_ = plain.out;
        const std::string from = native("plain/");
        for (std::size_t at = 0; (at = set_lines_.find(from, at)) != std::string::npos;) {
            set_lines_.replace(at, from.size(), native("out/"));
        }
    }
    std::string set_lines_;
};

TEST_F(RecoveryInfo, ListsTheRecoveryPartsAndWhatTheyRebuild) {
    const TpartsRun info = run_tparts({"info", "out"});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(info.out, set_lines_ +
                            "recovery parts: 3, 3 intact (2 parity streams)\n"
                            "recovery part: " +
                            native("out/set_dat.r00.txt") +
                            ": intact\n"
                            "recovery part: " +
                            native("out/set_dat.r01.txt") +
                            ": intact\n"
                            "recovery part: " +
                            native("out/set_dat.r02.txt") +
                            ": intact\n"
                            "rebuilds: any 2 lost or damaged parts\n");
    // A recovery part named alone finds its set.
    const TpartsRun named = run_tparts({"info", "out/set_dat.r02.txt"});
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(named.out, info.out);
}

// Each recovery part is checked: a damaged one, one missing, one of another set under the
// name; the guarantee counts only the intact ones.
TEST_F(RecoveryInfo, ChecksEachRecoveryPart) {
    std::string damaged = read_file("out/set_dat.r01.txt");
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    write_file("out/set_dat.r01.txt", damaged);
    fs::remove("out/set_dat.r02.txt");
    const TpartsRun info = run_tparts({"info", native("out/set_dat00.txt")});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.out, set_lines_ +
                            "recovery parts: 3, 1 intact (2 parity streams)\n"
                            "recovery part: " +
                            native("out/set_dat.r00.txt") +
                            ": intact\n"
                            "recovery part: " +
                            native("out/set_dat.r01.txt") +
                            ": damaged: its CRC-32 does not match\n"
                            "recovery part: " +
                            native("out/set_dat.r02.txt") +
                            ": missing\n"
                            "rebuilds: any 0 lost or damaged parts\n");

    // A recovery part of the same name from another file's set: its manifest differs.
    write_file("other.dat", random_bytes(200000, 99));
    ASSERT_EQ(run_tparts({"split", "-s", "1", "--recovery", "3", "--name", "set.dat", "-o", "other",
                          "other.dat"})
                  .exit_code,
              0);
    fs::copy_file("other/set_dat.r02.txt", "out/set_dat.r02.txt");
    write_file("out/set_dat.r01.txt", read_file("out/set_dat.r00.txt"));
    const TpartsRun mixed = run_tparts({"info", "--json", "out"});
    ASSERT_EQ(mixed.exit_code, 0) << mixed.err;
    const auto json = nlohmann::json::parse(mixed.out);
    const nlohmann::json& recovery = json.at("recovery");
    EXPECT_EQ(recovery.at("recovery_parts"), 3);
    EXPECT_EQ(recovery.at("parity_streams"), 2);
    EXPECT_EQ(recovery.at("intact"), 1);
    EXPECT_EQ(recovery.at("rebuilds"), 0);
    const nlohmann::json expected_files = nlohmann::json::array({
        {{"file", native("out/set_dat.r00.txt")},
         {"number", 0},
         {"state", "intact"},
         {"reason", nullptr}},
        {{"file", native("out/set_dat.r01.txt")},
         {"number", 1},
         {"state", "misplaced"},
         {"reason", "it holds recovery part 0"}},
        {{"file", native("out/set_dat.r02.txt")},
         {"number", 2},
         {"state", "disagrees"},
         {"reason", "its manifest differs from the other recovery parts'"}},
    });
    EXPECT_EQ(recovery.at("files"), expected_files);
}

// Without recovery parts info says what it said before, in text and in JSON.
TEST_F(RecoveryInfo, ASetWithoutRecoveryPartsIsShownAsBefore) {
    const TpartsRun json = run_tparts({"info", "--json", "plain"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    EXPECT_FALSE(nlohmann::json::parse(json.out).contains("recovery"));
    const TpartsRun with = run_tparts({"info", "--json", "out"});
    auto object = nlohmann::json::parse(with.out);
    object.erase("recovery");
    auto plain = nlohmann::json::parse(json.out);
    for (const char* key : {"first_part", "checksum_file"}) {
        EXPECT_EQ(object.at(key).get<std::string>().substr(3),
                  plain.at(key).get<std::string>().substr(5));
        object.erase(key);
        plain.erase(key);
    }
    EXPECT_EQ(object, plain);
}

}  // namespace
}  // namespace textparts::test
