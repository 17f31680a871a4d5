// tparts verify, join and repair on sets with recovery parts: every file judged by its hash,
// every loss pattern of a small set rebuilt up to the stated number and refused one past it,
// and every file left behind held to its bytes. The recovery parts are made here from the
// core (RecoveryEncoder, RecoveryPartWriter, the manifest) over a set tparts split made.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/chunk.hpp"
#include "platform/sha256.hpp"
#include "recovery/manifest.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/reencoded.hpp"
#include "tests/support/sample_files.hpp"
#include "tests/support/string_sink.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using FileMap = std::map<std::string, std::string>;

// The core reads bytes as std::uint8_t while the tests hold files as strings. The pointer is good
// only as long as the string lives unchanged.
const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The raw digest, not hex text, because that is how the manifest stores it.
recovery::Sha256 sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    hash.update(bytes_of(bytes), bytes.size());
    return hash.finish();
}

// At least two digits, as split names its parts: 3 gives f_bin03.txt and 12 gives f_bin12.txt. The
// test's names have to agree with those, since make_set finds the parts through them.
std::string part_name(int number) {
    return std::string("f_bin") + (number < 10 ? "0" : "") + std::to_string(number) + ".txt";
}
std::string recovery_name(int number) {
    return std::string("f_bin.r") + (number < 10 ? "0" : "") + std::to_string(number) + ".txt";
}

// The bytes with the one at `at` changed to another part-file character.
std::string damaged(std::string bytes, std::size_t at) {
    // Another character in every case: an 'A' becomes 'B' and anything else becomes 'A'. The
    // length stays the same, so the damage can't be told from the size. `at` must lie inside the
    // bytes.
    bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
    return bytes;
}

// The recovery parts of the data parts `parts` (part files as tparts wrote them, S
// characters each but the last), for a file `original` named f.bin.
struct MadeRecovery {
    // One text per recovery part, in order of number. It stays empty if no layout could be made,
    // which make_set notices by the count.
    std::vector<std::string> texts;
    int parity_streams = 0;
    int guarantee_all = 0;
};

MadeRecovery make_recovery(const std::vector<std::string>& parts, int recovery_parts,
                           std::uint32_t part_size, const std::string& original) {
    // Fills the manifest, derives the layout, runs the data parts through the encoder once, and
    // then cuts the parity it leaves into recovery part texts. `parts` must not be empty and must
    // be in order of part number, because hashes and parity go by position.
    recovery::Manifest manifest;
    manifest.data_parts = static_cast<int>(parts.size());
    manifest.recovery_parts = recovery_parts;
    manifest.part_size = part_size;
    // Stated separately, because the last part is usually shorter than part_size and its true
    // length has to be known to cut a rebuilt one to size.
    manifest.last_part_length = static_cast<std::uint32_t>(parts.back().size());
    manifest.set_code = SetCode("0000");
    manifest.set_name = FixedString<recovery::Manifest::kMaxSetName>("f_bin");
    manifest.file_size = original.size();
    manifest.file_sha256 = sha256_of(original);
    manifest.file_name = FixedString<recovery::Manifest::kMaxFileName>("f.bin");
    for (std::size_t i = 0; i < parts.size(); ++i) manifest.part_sha256[i] = sha256_of(parts[i]);
    // The layout needs the manifest's length, and the manifest needs the layout's number of parity
    // streams. So the length is worked out first, from the names' sizes and the part count, and
    // the manifest is written only when parity_streams is filled in.
    const std::size_t length = recovery::manifest_length(
        manifest.set_name.size(), manifest.file_name.size(), manifest.data_parts);
    const auto layout = recovery::RecoveryLayout::make({manifest.data_parts, recovery_parts,
                                                        part_size, manifest.last_part_length,
                                                        static_cast<std::uint32_t>(length)});
    // EXPECT and a return by hand, because ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(layout.has_value());
    MadeRecovery made;
    if (!layout) return made;
    manifest.parity_streams = layout->parity_streams();
    std::vector<std::uint8_t> manifest_bytes(length);
    // Confirms that the length the layout was built on is the length really written.
    EXPECT_EQ(recovery::write_manifest(manifest, manifest_bytes), length);
    // The encoder works in memory its caller provides. Declared before the encoder, the buffer is
    // destroyed after it.
    std::vector<std::uint8_t> parity(
        recovery::RecoveryEncoder::memory_for(*layout, layout->parity_streams()));
    auto encoder =
        std::make_unique<recovery::RecoveryEncoder>(*layout, 0, layout->parity_streams(), parity);
    for (const std::string& part : parts) {
        // Parts go in whole and in order, with end_part after each, the shorter last one included;
        // finish may come only after the last of them.
        encoder->take(bytes_of(part), bytes_of(part) + part.size());
        encoder->end_part();
    }
    EXPECT_EQ(encoder->finish(), recovery::RecoveryEncoder::Fault::none);
    auto out = std::make_unique<OutBuffer>();
    // Each recovery part gets a writer and a text of its own; the one output buffer serves them in
    // turn, so a writer has to be finished before the next one starts.
    for (int r = 0; r < recovery_parts; ++r) {
        std::string text;
        StringSink sink(text);
        recovery::RecoveryPartWriter<StringSink> writer(*out, sink, *layout, r, manifest_bytes);
        // The parity streams are treated as one long run, and recovery part r carries a stretch of
        // it that may start in the middle of one stream and end in another.
        std::uint64_t at = layout->parity_offset(r);
        std::uint64_t left = layout->parity_length(r);
        while (left > 0) {
            // With parts of 3000, position 4500 lies in stream 1 at 1500, so the next piece is at
            // most 1500 long.
            const auto stream = static_cast<int>(at / layout->part_size());
            const auto within = static_cast<std::size_t>(at % layout->part_size());
            // Capped at the end of the stream: the streams are fetched one by one, and a piece
            // must not run over from one into the next.
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(left), layout->part_size() - within);
            writer.take_parity(encoder->stream(stream).data() + within, n);
            at += n;
            left -= n;
        }
        EXPECT_TRUE(writer.finish());
        // Moved out only after finish, when the last characters have reached the text through the
        // sink.
        made.texts.push_back(std::move(text));
    }
    made.parity_streams = layout->parity_streams();
    made.guarantee_all = layout->guarantee(recovery_parts);
    return made;
}

// A set of five data parts of 3000 characters (the last shorter) from random bytes, split
// by tparts, with R recovery parts beside it.
class RecoverySet : public ::testing::Test {
  protected:
    // Makes the set, reads the parts back as the reference copies, and writes recovery parts made
    // from them. A test that changes files afterwards must call remember again if expect_files is
    // to take the change as given.
    void make_set(int recovery_parts, bool checksum = true) {
        original_ = random_bytes(10500, 23);
        write_file("f.bin", original_);
        std::vector<std::string> arguments{"split", "-s", "3000", "f.bin"};
        // Put in right after "split". With `checksum` true no option is passed at all, so what is
        // written then is up to split's default.
        if (!checksum) arguments.insert(arguments.begin() + 1, "--no-checksum");
        const TpartsRun run = run_tparts(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        fs::remove("f.bin");
        // Stops at the first number with no file, so parts_[i] is the text of part i.
        for (int i = 0; exists(part_name(i)); ++i) parts_.push_back(read_file(part_name(i)));
        // The loss patterns, the masks and the expected messages below all count on five data
        // parts, so another number must stop the test here.
        ASSERT_EQ(parts_.size(), 5u);
        made_ = make_recovery(parts_, recovery_parts, 3000, original_);
        // Also catches a layout that could not be made, for which make_recovery returns no texts.
        ASSERT_EQ(made_.texts.size(), static_cast<std::size_t>(recovery_parts));
        for (int r = 0; r < recovery_parts; ++r) {
            write_file(recovery_name(r), made_.texts[static_cast<std::size_t>(r)]);
        }
        // Last, so that the remembered state holds the data parts, the recovery parts and a
        // checksum file if there is one, but not f.bin.
        remember();
    }
    void remember() {
        // Cleared first, or files deleted since the last call would still be expected.
        files_.clear();
        for (const std::string& name : list_files()) files_[name] = read_file(name);
    }
    // Every file as remembered, and no other, but those in `changed` as given there.
    void expect_files(const FileMap& changed = {}) {
        // Starts from the remembered files and lays `changed` over them. An empty text there means
        // that the file must be gone, so a file that exists but is empty can't be expressed.
        FileMap want = files_;
        for (const auto& [name, bytes] : changed) {
            if (bytes.empty()) {
                want.erase(name);
            } else {
                want[name] = bytes;
            }
        }
        // The map hands out its names in byte order, which is the order the listing is compared
        // in.
        std::vector<std::string> names;
        for (const auto& [name, bytes] : want) names.push_back(name);
        EXPECT_EQ(list_files(), names);
        for (const auto& [name, bytes] : want) {
            // A plain truth check, so a failure prints the file's name and not thousands of
            // characters of its contents. exists comes first, to keep read_file from a missing
            // file.
            EXPECT_TRUE(exists(name) && read_file(name) == bytes) << name << " is not as expected";
        }
    }
    ScratchDir dir_;
    std::string original_;
    std::vector<std::string> parts_;
    MadeRecovery made_;
    // The baseline that expect_files compares with; remember replaces it.
    FileMap files_;
};

// ---- every loss pattern of K = 5 ------------------------------------------------------------

// Loses the data parts and recovery parts whose bits are set in `mask` (data parts in the low
// five bits): deleted, damaged or cut short in turn. Answers the files as they now stand.
FileMap lose(int mask, int recovery_parts, const std::vector<std::string>& parts,
             const std::vector<std::string>& recovery, int& lost_data, int& lost_recovery) {
    FileMap now;
    lost_data = 0;
    lost_recovery = 0;
    // Counts lost files only, not all files passed. For mask 19 (bits 0, 1 and 4) part 00 is
    // deleted, part 01 damaged and part 04 cut short, so the kind of loss a file meets varies from
    // mask to mask.
    int turn = 0;
    for (int i = 0; i < 5 + recovery_parts; ++i) {
        const bool data = i < 5;
        // Bits from 5 up stand for recovery parts: bit 5 is recovery part 0.
        const std::string name = data ? part_name(i) : recovery_name(i - 5);
        const std::string& bytes =
            data ? parts[static_cast<std::size_t>(i)] : recovery[static_cast<std::size_t>(i - 5)];
        if ((mask & (1 << i)) == 0) continue;
        (data ? lost_data : lost_recovery) += 1;
        switch (turn++ % 3) {
            case 0:
                fs::remove(name);
                // The empty text is the sign expect_files reads as "must not be there".
                now[name] = "";
                break;
            case 1: {
                std::string changed = bytes;
                // One byte in the middle changes to a different digit whatever it was, and the
                // length stays.
                changed[changed.size() / 2] = changed[changed.size() / 2] == '5' ? '6' : '5';
                write_file(name, changed);
                now[name] = changed;
                break;
            }
            default:
                // Seven characters short, so this loss can be seen from the length, unlike the one
                // above.
                write_file(name, bytes.substr(0, bytes.size() - 7));
                now[name] = bytes.substr(0, bytes.size() - 7);
                break;
        }
    }
    return now;
}

// A file of the set that is there, data part or recovery part.
std::string any_file() {
    // Only asks whether the file is there: a damaged or cut-short one will do, and join has to
    // find the rest of the set from its name. The third recovery name is simply not found in a set
    // of two.
    for (int i = 0; i < 5; ++i) {
        if (exists(part_name(i))) return part_name(i);
    }
    for (int r = 0; r < 3; ++r) {
        if (exists(recovery_name(r))) return recovery_name(r);
    }
    return part_name(0);
}

class EveryLossPattern : public RecoverySet, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLossPattern, JoinRebuildsUpToTheGuaranteeAndRefusesBeyondIt) {
    const int r = GetParam();
    make_set(r);
    // Two recovery parts carry one parity stream, three carry two.
    ASSERT_EQ(made_.parity_streams, r == 2 ? 1 : 2);
    // A copy, since remember overwrites files_ in each turn of the loop while the first state is
    // needed to start the next.
    const FileMap before = files_;
    // Every combination of lost files, from none to all: 128 masks with two recovery parts and 256
    // with three.
    for (int mask = 0; mask < (1 << (5 + r)); ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        // Writes back what the turn before deleted, damaged or cut short; together with the
        // removal of f.bin at the end, each mask starts from the same files.
        for (const auto& [name, bytes] : before) write_file(name, bytes);
        remember();
        int lost_data = 0;
        int lost_recovery = 0;
        const FileMap now = lose(mask, r, parts_, made_.texts, lost_data, lost_recovery);
        // Each lost recovery part lowers the number of data parts that can be rebuilt by one, but
        // not below zero. With three recovery parts and two streams, one lost leaves 1, and all
        // three lost leave 0.
        const int guarantee = std::max(0, made_.parity_streams - lost_recovery);
        // The set by a file of it that is there: a recovery part names its set too.
        const TpartsRun run = run_tparts({"join", "-f", any_file()});
        // Also true when no data part is lost, even with all recovery parts gone: that is a plain
        // join and has to succeed.
        if (lost_data <= guarantee) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            FileMap changed = now;
            changed["f.bin"] = original_;
            expect_files(changed);
            for (int i = 0; i < 5; ++i) {
                const bool lost = (mask & (1 << i)) != 0;
                // Compares "is named" with "was lost", so an intact part reported as rebuilt fails
                // just as a lost one passed over does.
                EXPECT_EQ(run.err.find(part_name(i) + ": rebuilt from the recovery parts") !=
                              std::string::npos,
                          lost && lost_recovery < r)
                    << run.err;
            }
        } else {
            EXPECT_EQ(run.exit_code, 1);
            // `now` has no f.bin in it, so a partly written output would fail here, and so would a
            // damaged part that join had touched.
            expect_files(now);
            // With all recovery parts lost the wording is left open, and only the exit code and
            // the files are checked.
            if (lost_recovery < r) {
                // Every lost part named, and the number that could be rebuilt.
                EXPECT_NE(run.err.find("rebuild up to " + std::to_string(guarantee)),
                          std::string::npos)
                    << run.err;
                for (int i = 0; i < 5; ++i) {
                    if ((mask & (1 << i)) == 0) continue;
                    EXPECT_NE(run.err.find("tparts: " + part_name(i) + ": "), std::string::npos)
                        << run.err;
                }
            }
        }
        // No error when there is no f.bin, as after a refusal. Left in place, it would get into
        // the next turn's baseline and hide a file that join should not have written.
        fs::remove("f.bin");
    }
}

INSTANTIATE_TEST_SUITE_P(RecoveryParts, EveryLossPattern, ::testing::Values(2, 3));

// ---- verify names each file by its hash -----------------------------------------------------

struct VerifyCase {
    // Also the test's name, through the generator at the instantiation.
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. The table is built
    // before a fixture exists, so the parts and recovery texts are handed in when the test runs.
    void (*prepare)(const std::vector<std::string>& parts,
                    const std::vector<std::string>& recovery);
    // One entry per problem: their number is compared with the JSON "problems" array, so a problem
    // left out here fails the test even though the text search would not miss it.
    std::vector<std::string> lines;  // on standard error, each somewhere
    std::string result;              // on standard output
    std::string json_verdict;
    // Numbers of the data parts that are lost, in ascending order. Parts found under another name
    // don't count.
    std::vector<int> lost;
    int exit_code;
};

// Its name, in place of its bytes, in the test's listing.
void PrintTo(const VerifyCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case starts from five data parts and three recovery parts, which can rebuild two. Losing
// recovery parts lowers that: with one of three intact it is 0, so a single lost data part is
// already too many.
const VerifyCase kVerifyCases[] = {
    {"sound",
     [](const auto&, const auto&) {},
     {},
     "f_bin.r00.txt: no data part lost or damaged; 3 of 3 recovery parts intact, which can "
     "rebuild up to 2\n",
     "sound",
     {},
     0},
    {"swapped",
     [](const auto& parts, const auto&) {
         // Both texts are still there under each other's name, so nothing counts as lost; even so
         // the set is not called sound and the exit code is 1.
         write_file(part_name(1), parts[3]);
         write_file(part_name(3), parts[1]);
     },
     {"tparts: f_bin01.txt: holds part 03 by its hash, not the part its name gives\n",
      "tparts: f_bin03.txt: holds part 01 by its hash, not the part its name gives\n"},
     "f_bin00.txt: repairable, no data part lost or damaged, 2 files under another part's name "
     "(join takes each as its hash says); 3 of 3 recovery parts intact, which can rebuild up "
     "to 2\n",
     "repairable",
     {},
     1},
    {"duplicated",
     [](const auto& parts, const auto&) { write_file(part_name(4), parts[2]); },
     {"tparts: f_bin04.txt: another copy of part 02, which f_bin02.txt holds\n"},
     "f_bin00.txt: repairable, 1 data part lost or damaged; 3 of 3 recovery parts intact, "
     "which can rebuild up to 2: run tparts repair\n",
     "repairable",
     {4},
     1},
    {"damaged_and_cut_short",
     [](const auto& parts, const auto&) {
         // The same length as before, so only the hash gives it away, while the next file is
         // recognised by its 2000 characters in place of 3000.
         write_file(part_name(2), damaged(parts[2], 100));
         write_file(part_name(3), parts[3].substr(0, 2000));
     },
     {"tparts: f_bin02.txt: damaged: its hash is that of no part of the set\n",
      "tparts: f_bin03.txt: cut short: 2000 characters where part 03 has 3000\n"},
     "f_bin00.txt: repairable, 2 data parts lost or damaged; 3 of 3 recovery parts intact, "
     "which can rebuild up to 2: run tparts repair\n",
     "repairable",
     {2, 3},
     1},
    {"missing_and_of_another_set",
     [](const auto& parts, const auto&) {
         fs::remove(part_name(1));
         std::string other = parts[0];
         // The set name stands at offset 9 of a part. The new one has five characters as well, so
         // nothing else moves and the name alone makes the file a stranger to the set.
         other.replace(9, 5, "g_bin");
         write_file(part_name(0), other);
         static_cast<void>(parts);
     },
     {"tparts: f_bin01.txt: missing\n", "tparts: f_bin00.txt: a part of another set (g_bin)\n"},
     "f_bin00.txt: repairable, 2 data parts lost or damaged; 3 of 3 recovery parts intact, "
     "which can rebuild up to 2: run tparts repair\n",
     "repairable",
     {0, 1},
     1},
    {"damaged_recovery_parts",
     [](const auto& parts, const auto& recovery) {
         // Together with the deletion that follows, two of the three recovery parts are lost,
         // which takes both parity streams' worth away and makes the one damaged data part past
         // rescue.
         write_file(recovery_name(0), damaged(recovery[0], recovery[0].size() / 2));
         fs::remove(recovery_name(2));
         write_file(part_name(4), damaged(parts[4], 10));
     },
     {"tparts: f_bin.r00.txt: damaged recovery part: ", "tparts: f_bin.r02.txt: missing\n",
      "tparts: f_bin04.txt: damaged: its hash is that of no part of the set\n"},
     "f_bin00.txt: damaged, 1 data part lost or damaged; 1 of 3 recovery parts intact, which "
     "can rebuild up to 0: the set can't be rebuilt (f_bin04.txt)\n",
     "damaged",
     {4},
     1},
    {"a_stray_beyond_the_last_part",
     [](const auto& parts, const auto&) { write_file(part_name(5), damaged(parts[1], 7)); },
     {"tparts: f_bin05.txt: not a part of the set, which has 5 data parts: its hash is that of "
      "none of them\n"},
     "f_bin00.txt: repairable, no data part lost or damaged; 3 of 3 recovery parts intact, "
     "which can rebuild up to 2\n",
     "repairable",
     {},
     1},
    {"three_lost",
     [](const auto&, const auto&) {
         // One more than the two that three intact recovery parts can rebuild, so all three names
         // must be listed.
         for (int i : {0, 2, 4}) fs::remove(part_name(i));
     },
     {"tparts: f_bin00.txt: missing\n", "tparts: f_bin02.txt: missing\n",
      "tparts: f_bin04.txt: missing\n"},
     "f_bin00.txt: damaged, 3 data parts lost or damaged; 3 of 3 recovery parts intact, which "
     "can rebuild up to 2: the set can't be rebuilt (f_bin00.txt, f_bin02.txt, f_bin04.txt)\n",
     "damaged",
     {0, 2, 4},
     1},
};

class VerifyByHash : public RecoverySet, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyByHash, NamesEachFileAndWhetherTheSetCanBeRepaired) {
    const VerifyCase& c = GetParam();
    make_set(3);
    c.prepare(parts_, made_.texts);
    // After prepare, so that the comparison at the end holds verify to having changed none of the
    // files, damaged ones included.
    remember();
    // Started from recovery part 01 because no case touches that file, so the set can be found in
    // each of them.
    const TpartsRun run = run_tparts({"verify", "f_bin.r01.txt"});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    // Searched for one by one, so the order in which verify reports the problems is free.
    for (const std::string& line : c.lines)
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.result), std::string::npos) << run.out;
    // With no lines the loop above checks nothing, so a sound set is held to an empty standard
    // error here.
    if (c.lines.empty()) {
        EXPECT_EQ(run.err, "");
    }

    // A second run on the same files: the JSON form must agree with the text form in verdict, lost
    // parts and exit code.
    const TpartsRun json = run_tparts({"verify", "--json", "f_bin.r01.txt"});
    EXPECT_EQ(json.exit_code, c.exit_code);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["verdict"], c.json_verdict) << json.out;
    EXPECT_EQ(object["recovery"]["lost"].get<std::vector<int>>(), c.lost) << json.out;
    EXPECT_EQ(object["recovery"]["recovery_parts"], 3);
    EXPECT_EQ(object["recovery"]["problems"].size(), c.lines.size()) << json.out;
    expect_files();
}

INSTANTIATE_TEST_SUITE_P(RecoveryParts, VerifyByHash, ::testing::ValuesIn(kVerifyCases),
                         [](const ::testing::TestParamInfo<VerifyCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- join ------------------------------------------------------------------------------

TEST_F(RecoverySet, JoinPutsSwappedPartsInTheirPlaceByHash) {
    make_set(2);
    // Two recovery parts can rebuild just one data part. Counted as lost, the two swapped files
    // would be one too many; the join succeeds because their hashes say which parts they are.
    write_file(part_name(1), parts_[3]);
    write_file(part_name(3), parts_[1]);
    remember();
    const TpartsRun run = run_tparts({"join", "f_bin00.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("f_bin01.txt: taken as part 03, by its hash"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("f_bin03.txt: taken as part 01, by its hash"), std::string::npos);
    expect_files({{"f.bin", original_}});
}

TEST_F(RecoverySet, JoinTakesTheNameAndHashFromTheRecoveryPartsWithoutAChecksumFile) {
    // No checksum file, so the name f.bin and the hash of the whole file can come only from the
    // manifest that the recovery parts carry.
    make_set(2, false);
    // One loss is within reach of two recovery parts, so the rebuilt part goes into the file whose
    // hash is then compared.
    fs::remove(part_name(2));
    remember();
    const TpartsRun run = run_tparts({"join", "f_bin00.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("f.bin: matches the SHA-256 that f_bin.r00.txt gives it"),
              std::string::npos)
        << run.err;
    expect_files({{"f.bin", original_}});
}

TEST_F(RecoverySet, JoinRefusesAFileThatDiffersFromTheRecoveryPartsHash) {
    make_set(2);
    // Recovery parts of another file beside the same parts: the data parts match none.
    std::string other = original_;
    // One bit of one byte: the size stays right and the hash of the file does not.
    other[5] = static_cast<char>(other[5] ^ 1);
    // Made over the same data parts, so the hash given for each part agrees with its file. Only
    // the hash of the whole file is wrong, and that can't be seen until the file has been rebuilt.
    const MadeRecovery wrong = make_recovery(parts_, 2, 3000, other);
    for (int r = 0; r < 2; ++r)
        write_file(recovery_name(r), wrong.texts[static_cast<std::size_t>(r)]);
    remember();
    const TpartsRun run = run_tparts({"join", "f_bin00.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("f_bin.r00.txt: the rebuilt file does not match the SHA-256"),
              std::string::npos)
        << run.err;
    // The mismatch comes to light at the end of the join, so this is where an f.bin left behind
    // would show.
    expect_files();
}

TEST_F(RecoverySet, RewrappedAndReencodedPartsAreReadAsTheyWere) {
    make_set(2);
    // Recovery parts wrapped at 76 with CR LF and a space now and then; the data parts stored
    // again as UTF-8.
    for (int r = 0; r < 2; ++r) {
        std::string text;
        const std::string& made = made_.texts[static_cast<std::size_t>(r)];
        // The last piece may be shorter than 76; substr stops at the end of the text. The lines at
        // index 1, 4, 7 and so on get a blank before the line break.
        for (std::size_t at = 0; at < made.size(); at += 76) {
            text += made.substr(at, 76) + ((at / 76) % 3 == 1 ? " \r\n" : "\r\n");
        }
        write_file(recovery_name(r), latin1_to_utf8(text));
    }
    for (int i = 0; i < 5; ++i)
        write_file(part_name(i), latin1_to_utf8(parts_[static_cast<std::size_t>(i)]));
    remember();
    // The manifest's hashes were taken from the parts as split wrote them, so verify has to undo
    // the wrapping and the re-encoding before it hashes.
    const TpartsRun verify = run_tparts({"verify", "f_bin00.txt"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_NE(verify.out.find("2 of 2 recovery parts intact"), std::string::npos) << verify.out;
    // Now the rebuild has to work from the re-encoded files as well, with the one loss that two
    // recovery parts allow.
    fs::remove(part_name(3));
    remember();
    const TpartsRun join = run_tparts({"join", "f_bin00.txt"});
    EXPECT_EQ(join.exit_code, 0) << join.err;
    expect_files({{"f.bin", original_}});
}

// ---- repair ------------------------------------------------------------------------------

TEST_F(RecoverySet, RepairWritesExactlyTheLostPartsAndNothingElse) {
    make_set(3);
    fs::remove(part_name(2));
    // Takes away one of the two parity streams' worth, which still leaves enough for the one lost
    // data part. The recovery part itself can be made again once all data parts are known.
    fs::remove(recovery_name(1));
    remember();
    const TpartsRun run = run_tparts({"repair", "f_bin00.txt"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("f_bin02.txt: rebuilt from the recovery parts"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("f_bin.r01.txt: made again from the data parts"), std::string::npos)
        << run.err;
    // Byte for byte the files there were before: the data part as split wrote it, and the recovery
    // part as make_recovery wrote it.
    expect_files({{part_name(2), parts_[2]}, {recovery_name(1), made_.texts[1]}});
    // A second run finds a whole set and must succeed without writing.
    const TpartsRun again = run_tparts({"repair", "f_bin00.txt"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.err.find("nothing to rebuild"), std::string::npos) << again.err;
}

TEST_F(RecoverySet, RepairReplacesADamagedFileOnlyWithForce) {
    make_set(3);
    write_file(part_name(1), damaged(parts_[1], 50));
    write_file(recovery_name(2), damaged(made_.texts[2], 40));
    remember();
    // The first run goes without -f, to see that neither the damaged data part nor the damaged
    // recovery part is overwritten unasked.
    const TpartsRun refused = run_tparts({"repair", "f_bin00.txt"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("tparts: f_bin01.txt: exists and is damaged; --force replaces it"),
              std::string::npos)
        << refused.err;
    expect_files();
    const TpartsRun forced = run_tparts({"repair", "-f", "f_bin00.txt"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    // Both files are back to their first contents, and no others were changed or added on the way.
    expect_files({{part_name(1), parts_[1]}, {recovery_name(2), made_.texts[2]}});
}

TEST_F(RecoverySet, RepairNeverReplacesAnIntactPartEvenWithForce) {
    make_set(3);
    // Part 01's file holds part 03, whose own file is lost; part 01 is nowhere.
    write_file(part_name(1), parts_[3]);
    // From here on, the file named 01 holds the one copy of part 03; writing the rebuilt part 01
    // over it would destroy that copy.
    fs::remove(part_name(3));
    remember();
    // -f permits replacing damaged files, and this one is intact, only under another name; so the
    // run fails rather than make room for part 01.
    const TpartsRun run = run_tparts({"repair", "-f", "f_bin00.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("tparts: f_bin01.txt: holds part 03, intact, so it is not replaced"),
              std::string::npos)
        << run.err;
    expect_files();
    // Into another directory, the rebuilt part goes under its own name there.
    fs::create_directory("out");
    // No -f is needed, as out is empty and nothing there has to give way.
    const TpartsRun elsewhere = run_tparts({"repair", "-o", "out", "f_bin00.txt"});
    EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
    // Part 03 is not written, though no file has its name: its text is intact in f_bin01.txt, so
    // it isn't lost.
    expect_files({{"out/f_bin01.txt", parts_[1]}});
}

TEST_F(RecoverySet, RepairOfASetPastTheGuaranteeWritesNothing) {
    // Two recovery parts rebuild one data part, so the two removed below are one past the limit.
    make_set(2);
    fs::remove(part_name(0));
    fs::remove(part_name(4));
    remember();
    // Given by part 01 because part 00 is gone, and with -f to show that force doesn't get round
    // the limit.
    const TpartsRun run = run_tparts({"repair", "-f", "f_bin01.txt"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("the set can't be rebuilt (f_bin00.txt, f_bin04.txt); nothing was "
                           "written"),
              std::string::npos)
        << run.err;
    // Not even one of the two lost parts may appear: repair has to know that all can be rebuilt
    // before it writes the first.
    expect_files();
}

TEST_F(RecoverySet, WithoutRecoveryPartsRepairSaysSo) {
    make_set(2);
    // The data parts and the checksum file stay, so the set could still be joined; it is only
    // repair that has nothing to work from.
    fs::remove(recovery_name(0));
    fs::remove(recovery_name(1));
    remember();
    const TpartsRun run = run_tparts({"repair", "f_bin00.txt"});
    // An error and not "nothing to rebuild", although no data part is missing.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("no recovery parts beside it"), std::string::npos) << run.err;
    expect_files();
}

}  // namespace
}  // namespace textparts::test
