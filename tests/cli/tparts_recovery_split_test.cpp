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
    const auto layout = RecoveryLayout::make(
        {manifest.data_parts, manifest.recovery_parts, manifest.part_size,
         manifest.last_part_length, static_cast<std::uint32_t>(manifest_length)});
    if (!layout) return {};
    std::vector<std::uint8_t> memory(recovery::Rebuilder::memory_for(*layout, lost.size()));
    const auto intact = std::make_unique<bool[]>(static_cast<std::size_t>(layout->recovery_parts()));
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
    EXPECT_EQ(read_file(dir + "/" + prefix + ".sha256"), read_file(plain_dir + "/" + prefix + ".sha256"));

    std::vector<std::uint8_t> first_manifest;
    Manifest manifest;
    for (int r = 0; r < recovery; ++r) {
        const std::string name = recovery_names[static_cast<std::size_t>(r)];
        const std::string text = read_file(dir + "/" + name);
        EXPECT_LE(text.size(), kPartSize) << name;
        EXPECT_EQ(text.substr(0, 4), "ZQWR") << name;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                [](char c) { return c >= 0x21 && c <= 0x7E; }))
            << name;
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
    const int streams = parity_streams_for(data, recovery, kPartSize, prefix.size(), file_name.size());
    EXPECT_EQ(manifest.parity_streams, streams);

    // Lost parts up to the guarantee come back byte for byte: the first ones, and the last
    // (the shorter one) with them.
    std::vector<int> lost;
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
           std::to_string(guarantee) + (guarantee == 1 ? " lost or damaged part" : " lost or damaged parts") +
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
    ::testing::Values(
        AskedCase{"Three", "3", [](int) { return 3; }},
        // Rounded up, and never one, which could rebuild nothing.
        AskedCase{"TenPercent", "10%", [](int data) { return std::max(2, (data + 9) / 10); }},
        AskedCase{"HalfThePercent", "50%", [](int data) { return (data + 1) / 2; }},
        AskedCase{"AHundred", "100", [](int) { return 100; }}),
    [](const ::testing::TestParamInfo<AskedCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace textparts::test
