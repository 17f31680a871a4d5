// tparts end to end: compressed sets. split -z splits the file's gzip stream as the set of
// FILE.gz, which the back end joins into a .gz that gunzip opens; join inflates it back into
// the file its header names, and refuses a stream whose CRC-32 or length is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include "platform/sha256.hpp"
#include "tests/cli/tparts_runner.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/sample_files.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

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

// A log of the kind people post: lines that repeat with small changes.
std::string log_text(int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += "2026-12-21 10:" + std::to_string(10 + line % 50) + ":" +
                std::to_string(10 + line * 7 % 50) + " INFO request " + std::to_string(line) +
                " served /files/" + std::to_string(line * 37 % 1000) + " in " +
                std::to_string(line * 13 % 97) + " ms\n";
    }
    return text;
}

// The gzip header's fields (RFC 1952) that tparts writes: no extra field and no comment.
struct GzipHeader {
    bool valid = false;
    std::uint32_t mtime = 0;
    int operating_system = -1;
    std::string name;
};

GzipHeader header_of(const std::string& stream) {
    GzipHeader header;
    if (stream.size() < 18 || static_cast<unsigned char>(stream[0]) != 0x1f ||
        static_cast<unsigned char>(stream[1]) != 0x8b || stream[2] != 8) {
        return header;
    }
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(stream[at]));
    };
    header.mtime = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    header.operating_system = static_cast<int>(byte(9));
    if ((byte(3) & 0x08) != 0) {
        const std::size_t end = stream.find('\0', 10);
        if (end == std::string::npos) return header;
        header.name = stream.substr(10, end - 10);
    }
    header.valid = (byte(3) & ~0x08U) == 0;
    return header;
}

// The set's .gz as the back end joins it (into DIR/NAME_.gz, its own name for the set).
std::string joined_by_textparts(const std::string& first_part, const std::string& directory) {
    fs::create_directories(directory);
    write_file("file.ini", "0\n100\nABCD\n" + directory + "\n" + first_part + "\n");
    write_file("_123flag_", "9");
    EXPECT_EQ(run_textparts(), 0);
    EXPECT_EQ(read_file("_123flag_"), "0\r\n");
    const Files joined = list_files(directory);
    fs::remove("file.ini");
    fs::remove("_123flag_");
    if (joined.size() != 1) {
        ADD_FAILURE() << "the back end left " << joined.size() << " files";
        return {};
    }
    return read_file(directory + "/" + joined.front());
}

#ifndef _WIN32
// gunzip's reading of a stream: the bytes it restores, and whether it took the stream.
bool gunzipped(const std::string& stream, std::string& bytes) {
    write_file("check.gz", stream);
    const bool taken = std::system("gunzip -c check.gz > check.out 2>/dev/null") == 0;
    bytes = read_file("check.out");
    fs::remove("check.gz");
    fs::remove("check.out");
    return taken;
}
#endif

// Sets an environment variable for the programs the test runs; empty removes it.
void set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
#endif
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

class Compressed : public ::testing::Test {
  protected:
    // Temporary files go to a directory of the test's, so that anything left of the spool
    // shows.
    void SetUp() override {
        fs::create_directories(temporary_);
        const std::string here = fs::absolute(temporary_).string();
        for (const char* name : kTemporaryVariables) {
            saved_.push_back(variable(name));
            set_variable(name, here);
        }
    }
    void TearDown() override {
        EXPECT_EQ(list_files(temporary_), Files{}) << "a temporary file was left behind";
        for (std::size_t at = 0; at < saved_.size(); ++at) {
            set_variable(kTemporaryVariables[at], saved_[at]);
        }
    }
    // Files outside the temporary directory.
    static Files user_files(const std::string& directory = ".") {
        Files files;
        for (const std::string& file : list_files(directory)) {
            if (file.rfind("tmp/", 0) != 0) files.push_back(file);
        }
        return files;
    }

#ifdef _WIN32
    static constexpr std::array<const char*, 2> kTemporaryVariables{"TMP", "TEMP"};
#else
    static constexpr std::array<const char*, 1> kTemporaryVariables{"TMPDIR"};
#endif
    ScratchDir dir_;
    std::string temporary_ = "tmp";
    std::vector<std::string> saved_;
};

// split -z: the set of report.txt.gz, whose stream carries the name and modification time,
// which the back end joins into a .gz that gunzip restores byte for byte, and which join
// inflates back into report.txt. Fewer parts than the plain set.
TEST_F(Compressed, SplitMakesTheSetOfTheGzipStream) {
    const std::string text = log_text(6000);
    write_file("report.txt", text);
    const auto mtime = fs::last_write_time("report.txt") - std::chrono::hours(24 * 400);
    fs::last_write_time("report.txt", mtime);
    const TpartsRun split = run_tparts({"split", "-z", "-s", "0", "-o", "set", "report.txt"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
    const TpartsRun plain = run_tparts({"split", "-s", "0", "-o", "plain", "report.txt"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const Files set = list_files("set");
    ASSERT_GE(set.size(), 2U);
    EXPECT_EQ(set.front(), "report.txt_gz.sha256");
    EXPECT_EQ(set[1], "report.txt_gz00.txt");
    // At least three times fewer parts for a log.
    EXPECT_LE((set.size() - 1) * 3, list_files("plain").size() - 1);

    const std::string stream = joined_by_textparts(native("set/report.txt_gz00.txt"), "back");
    const GzipHeader header = header_of(stream);
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.name, "report.txt");
    EXPECT_EQ(header.operating_system, 255);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(mtime).time_since_epoch());
    EXPECT_EQ(header.mtime, static_cast<std::uint32_t>(seconds.count()));
    EXPECT_EQ(read_file("set/report.txt_gz.sha256"), sha256_of(stream) + "  report.txt.gz\n");
#ifndef _WIN32
    std::string restored;
    EXPECT_TRUE(gunzipped(stream, restored));
    EXPECT_TRUE(restored == text);
#endif

    const TpartsRun join = run_tparts({"join", "-o", "out", "set"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(join.err, "tparts: " + native("out/report.txt") + ": matches " +
                            native("set/report.txt_gz.sha256") +
                            "; inflated from the set's gzip stream, its CRC-32 and length sound "
                            "(--raw gives the .gz as it stands)\n");
    EXPECT_EQ(list_files("out"), Files{"report.txt"});
    EXPECT_TRUE(read_file("out/report.txt") == text);
    const TpartsRun raw = run_tparts({"join", "--raw", "-o", "raw", "set"});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    EXPECT_EQ(list_files("raw"), Files{"report.txt.gz"});
    EXPECT_TRUE(read_file("raw/report.txt.gz") == stream);
    // The name from the header is held to what join's own names are: no file replaced.
    fs::create_directories("taken");
    write_file("taken/report.txt", "older");
    const TpartsRun taken = run_tparts({"join", "-o", "taken", "set"});
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_EQ(taken.err, "tparts: " + native("taken/report.txt") +
                             ": exists already (use --force to replace it)\n");
    EXPECT_EQ(list_files("taken"), Files{"report.txt"});
    EXPECT_EQ(read_file("taken/report.txt"), "older");
    const TpartsRun forced = run_tparts({"join", "-f", "-o", "taken", "set"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_TRUE(read_file("taken/report.txt") == text);
    const TpartsRun named = run_tparts({"join", "--output", "chosen.log", "set"});
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_TRUE(read_file("chosen.log") == text);
    // Pasted, the parts one after another on standard input: the same file, by its header.
    std::string pasted;
    for (const std::string& name : set) {
        if (name.ends_with(".txt")) pasted += read_file("set/" + name) + "\n\n";
    }
    const TpartsRun from_input = run_tparts({"join", "-o", "pasted", "-"}, pasted);
    ASSERT_EQ(from_input.exit_code, 0) << from_input.err;
    EXPECT_EQ(list_files("pasted"), Files{"report.txt"});
    EXPECT_TRUE(read_file("pasted/report.txt") == text);
    // verify inflates the stream in memory; info shows both sizes and both names.
    const std::string parts = std::to_string(set.size() - 1);
    const std::string size = std::to_string(stream.size());
    const TpartsRun verify = run_tparts({"verify", "set"});
    EXPECT_EQ(verify.exit_code, 0) << verify.err;
    EXPECT_EQ(verify.out, native("set/report.txt_gz00.txt") + ": sound, " + parts + " parts, " +
                              size + " bytes, matches " + native("set/report.txt_gz.sha256") +
                              "; a gzip stream that inflates to " + std::to_string(text.size()) +
                              " bytes, its CRC-32 and length sound\n");
    const TpartsRun verify_json = run_tparts({"verify", "--json", "set"});
    EXPECT_EQ(verify_json.exit_code, 0) << verify_json.err;
    const auto verdict = nlohmann::json::parse(verify_json.out);
    EXPECT_EQ(verdict["verdict"], "sound");
    EXPECT_EQ(verdict["size"], stream.size());
    EXPECT_EQ(verdict["original_size"], text.size());
    const TpartsRun info = run_tparts({"info", "set"});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("joins to: report.txt\nchecksum file: "), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("rebuilt size: " + size + "\ncompressed: a gzip stream of " + size +
                            " bytes, which join --raw writes as report.txt.gz\noriginal size: " +
                            std::to_string(text.size()) + "\n"),
              std::string::npos)
        << info.out;
    const TpartsRun info_json = run_tparts({"info", "--json", "set"});
    EXPECT_EQ(info_json.exit_code, 0) << info_json.err;
    const auto described = nlohmann::json::parse(info_json.out);
    EXPECT_EQ(described["joins_to"], "report.txt");
    EXPECT_EQ(described["rebuilt_size"], stream.size());
    EXPECT_EQ(described["compressed"]["raw_joins_to"], "report.txt.gz");
    EXPECT_EQ(described["compressed"]["original_size"], text.size());
}

// The level: -z1 to -z9, 6 by default; a higher level never makes a longer stream here, and
// each is a stream gunzip takes. Options in any order; --compress=always stays so beside -zN.
TEST_F(Compressed, LevelsAndSpellings) {
    const std::string text = log_text(20000);
    write_file("data.log", text);
    struct Case {
        std::vector<std::string> options;
        std::string directory;
    };
    const std::vector<Case> cases{
        {{"-z"}, "default"},
        {{"--compress"}, "long"},
        {{"-z6"}, "six"},
        {{"-z1"}, "one"},
        {{"-z9"}, "nine"},
        {{"--compress=auto"}, "auto"},
        {{"-z9", "--compress=always"}, "always9"},
        {{"--compress=always", "-z9"}, "nine_always"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"split", "-o", c.directory};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("data.log");
        const TpartsRun run = run_tparts(arguments);
        ASSERT_EQ(run.exit_code, 0) << c.directory << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.directory;
    }
    const auto stream_of = [](const std::string& directory) {
        const TpartsRun raw = run_tparts({"join", "--raw", "--stdout", directory});
        EXPECT_EQ(raw.exit_code, 0) << raw.err;
        return raw.out;
    };
    const std::string by_default = stream_of("default");
    for (const char* same : {"long", "six", "auto"}) {
        EXPECT_TRUE(stream_of(same) == by_default) << same;
    }
    const std::string fastest = stream_of("one");
    const std::string smallest = stream_of("nine");
    EXPECT_FALSE(fastest == by_default);
    EXPECT_LE(smallest.size(), by_default.size());
    EXPECT_LT(by_default.size(), fastest.size());
    EXPECT_TRUE(stream_of("always9") == smallest);
    EXPECT_TRUE(stream_of("nine_always") == smallest);
#ifndef _WIN32
    for (const std::string& stream : {by_default, fastest, smallest}) {
        std::string restored;
        EXPECT_TRUE(gunzipped(stream, restored));
        EXPECT_TRUE(restored == text);
    }
#endif
}

// Input that does not shrink by 5% is said so in one line and split as it is, the very set a
// plain split makes; --compress=always keeps it compressed. An empty file never shrinks.
TEST_F(Compressed, InputThatDoesNotShrinkIsSplitAsItIs) {
    struct Case {
        std::string name;
        std::string bytes;
    };
    // Past the probe at 1 MiB, and short of it, where only the whole decides; and text that
    // passes the probe, followed by so much noise that the whole does not shrink enough.
    const std::vector<Case> cases{{"random.bin", random_bytes(3 << 20, 7)},
                                  {"mixed.bin", log_text(30000) + random_bytes(40 << 20, 10)},
                                  {"small.bin", random_bytes(50000, 8)},
                                  {"empty.bin", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.bytes);
        const std::string stem = c.name.substr(0, c.name.find('.'));
        const TpartsRun split = run_tparts({"split", "-z", "-o", stem + "_z", c.name});
        ASSERT_EQ(split.exit_code, 0) << split.err;
        EXPECT_EQ(split.err, "tparts: " + c.name +
                                 ": compressed it would not be 5% smaller; split uncompressed "
                                 "(--compress=always keeps it compressed)\n");
        const TpartsRun plain = run_tparts({"split", "-o", stem + "_plain", c.name});
        ASSERT_EQ(plain.exit_code, 0) << plain.err;
        const Files set = list_files(stem + "_plain");
        ASSERT_EQ(list_files(stem + "_z"), set);
        for (const std::string& name : set) {
            EXPECT_TRUE(read_file(stem + "_z/" + name) == read_file(stem + "_plain/" + name))
                << name;
        }

        const TpartsRun always =
            run_tparts({"split", "--compress=always", "-o", stem + "_always", c.name});
        ASSERT_EQ(always.exit_code, 0) << always.err;
        EXPECT_EQ(always.err, "");
        const Files kept = list_files(stem + "_always");
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), c.name + "_gz.sha256");
        const TpartsRun join = run_tparts({"join", "-o", stem + "_out", stem + "_always"});
        ASSERT_EQ(join.exit_code, 0) << join.err;
        EXPECT_EQ(list_files(stem + "_out"), Files{c.name});
        EXPECT_TRUE(read_file(stem + "_out/" + c.name) == c.bytes);
    }
}

// Standard input and a FIFO are compressed as they come; with no modification time, and
// the name --name gives in the header. What does not shrink is split from a copy.
TEST_F(Compressed, StandardInput) {
    const std::string text = log_text(3000);
    const TpartsRun split =
        run_tparts({"split", "-z", "--name", "piped.txt", "-o", "set", "-"}, text);
    ASSERT_EQ(split.exit_code, 0) << split.err;
    EXPECT_EQ(split.err, "");
    const std::string stream = joined_by_textparts(native("set/piped.txt_gz00.txt"), "back");
    const GzipHeader header = header_of(stream);
    ASSERT_TRUE(header.valid);
    EXPECT_EQ(header.name, "piped.txt");
    EXPECT_EQ(header.mtime, 0U);
    const TpartsRun join = run_tparts({"join", "-o", "out", "set"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_TRUE(read_file("out/piped.txt") == text);

    const std::string noise = random_bytes(1500000, 9);
    const TpartsRun random =
        run_tparts({"split", "-z", "--name", "noise.bin", "-o", "noise", "-"}, noise);
    ASSERT_EQ(random.exit_code, 0) << random.err;
    EXPECT_EQ(random.err,
              "tparts: standard input: compressed it would not be 5% smaller; split "
              "uncompressed (--compress=always keeps it compressed)\n");
    write_file("noise.bin", noise);
    const TpartsRun plain = run_tparts({"split", "-o", "plain", "noise.bin"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const Files set = list_files("plain");
    ASSERT_EQ(list_files("noise"), set);
    for (const std::string& name : set) {
        EXPECT_TRUE(read_file("noise/" + name) == read_file("plain/" + name)) << name;
    }
}

// The compressed set keeps every other feature: recovery parts, a dry run with the stream's
// parts, and --force's checks.
TEST_F(Compressed, RecoveryPartsAndDryRun) {
    const std::string text = log_text(9000);
    write_file("big.log", text);
    const TpartsRun dry = run_tparts({"split", "-z", "--dry-run", "-s", "0", "big.log"});
    ASSERT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_NE(dry.out.find("big.log_gz00.txt  30000\n"), std::string::npos) << dry.out;
    EXPECT_EQ(user_files(), Files{"big.log"});
    const TpartsRun split =
        run_tparts({"split", "-z", "-s", "0", "--recovery", "2", "-o", "set", "big.log"});
    ASSERT_EQ(split.exit_code, 0) << split.err;
    const Files set = list_files("set");
    ASSERT_GE(set.size(), 4U);
    // A lost part comes back from the recovery parts, and the file from the stream.
    fs::remove("set/big.log_gz00.txt");
    const TpartsRun join = run_tparts({"join", "-o", "out", "set/big.log_gz01.txt"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(list_files("out"), Files{"big.log"});
    EXPECT_TRUE(read_file("out/big.log") == text);
    const TpartsRun again = run_tparts({"split", "-z", "-s", "0", "-o", "set", "big.log"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("exists already (use --force to replace it)"), std::string::npos)
        << again.err;
}

// A usage error says so and writes nothing.
TEST_F(Compressed, UsageErrors) {
    write_file("a.txt", log_text(10));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"split", "--compress=sometimes", "a.txt"},
         "tparts: --compress=sometimes: takes auto (the default) or always\n"},
        {{"split", "-5", "a.txt"}, "tparts: -5: a compression level goes with -z, as -z5\n"},
    };
    for (const Case& c : cases) {
        const TpartsRun run = run_tparts(c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(user_files(), Files{"a.txt"});
    }
}

// A .gz split the plain way is the same set as a compressed one: join restores the file
// inside. A set named NAME_gz whose data is no gzip stream is joined as it is.
TEST_F(Compressed, PlainSetsOfGzFiles) {
    const std::string text = log_text(2000);
    write_file("inner.txt", text);
    ASSERT_EQ(run_tparts({"split", "-z", "-o", "made", "inner.txt"}).exit_code, 0);
    const TpartsRun raw = run_tparts({"join", "--raw", "--stdout", "made"});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    write_file("inner.txt.gz", raw.out);
    ASSERT_EQ(run_tparts({"split", "-o", "plain", "inner.txt.gz"}).exit_code, 0);
    EXPECT_EQ(list_files("plain"), list_files("made"));
    const TpartsRun join = run_tparts({"join", "-o", "out", "plain"});
    ASSERT_EQ(join.exit_code, 0) << join.err;
    EXPECT_EQ(list_files("out"), Files{"inner.txt"});
    EXPECT_TRUE(read_file("out/inner.txt") == text);

    write_file("notes.gz", "not a gzip stream, only text\n");
    ASSERT_EQ(run_tparts({"split", "-o", "notes", "notes.gz"}).exit_code, 0);
    const TpartsRun notes = run_tparts({"join", "-o", "notes_out", "notes"});
    ASSERT_EQ(notes.exit_code, 0) << notes.err;
    EXPECT_EQ(list_files("notes_out"), Files{"notes.gz"});
    EXPECT_EQ(read_file("notes_out/notes.gz"), "not a gzip stream, only text\n");

    // A header's name that no file may have is not taken: the set's own name is.
    std::string unsafe = raw.out;
    const std::string::size_type at = unsafe.find("inner.txt");
    ASSERT_NE(at, std::string::npos);
    unsafe.replace(at, 9, "../x/y.tx");
    // The name is outside the deflate data and no header CRC is written: the stream stays sound.
    write_file("other.gz", unsafe);
    ASSERT_EQ(run_tparts({"split", "-o", "other", "other.gz"}).exit_code, 0);
    const TpartsRun other = run_tparts({"join", "-o", "other_out", "other"});
    ASSERT_EQ(other.exit_code, 0) << other.err;
    EXPECT_NE(other.err.find("the gzip stream names the file"), std::string::npos) << other.err;
    EXPECT_EQ(list_files("other_out"), Files{"other"});
    EXPECT_TRUE(read_file("other_out/other") == text);
}

// A compressed set whose stream is damaged beneath sound parts (a .gz with a wrong CRC-32,
// length or end, split the plain way, so that the set's checksum matches): join says how
// and leaves no file; --raw gives the bytes all the same.
TEST_F(Compressed, DamagedStreamIsRefused) {
    const std::string text = log_text(20000);
    write_file("good.txt", text);
    ASSERT_EQ(run_tparts({"split", "-z", "-o", "made", "good.txt"}).exit_code, 0);
    const TpartsRun raw = run_tparts({"join", "--raw", "--stdout", "made"});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    const std::string stream = raw.out;
    ASSERT_GT(stream.size(), 100U);
    struct Case {
        std::string name;
        std::string stream;
        std::string words;
    };
    std::string bad_crc = stream;
    bad_crc[bad_crc.size() - 8] = static_cast<char>(bad_crc[bad_crc.size() - 8] ^ 1);
    std::string bad_length = stream;
    bad_length[bad_length.size() - 4] = static_cast<char>(bad_length[bad_length.size() - 4] ^ 1);
    std::string bad_data = stream;
    bad_data[bad_data.size() / 2] = static_cast<char>(bad_data[bad_data.size() / 2] ^ 0x55);
    const std::vector<Case> cases{
        {"crc", bad_crc, "the CRC-32"},
        {"length", bad_length, "length"},
        {"cut", stream.substr(0, stream.size() - 3), ""},
        {"trailing", stream + "x", ""},
        {"data", bad_data, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.name + ".txt.gz";
        write_file(file, c.stream);
        ASSERT_EQ(run_tparts({"split", "-o", c.name, file}).exit_code, 0);
        fs::create_directories(c.name + "_out");
        const TpartsRun join = run_tparts({"join", "-o", c.name + "_out", c.name});
        EXPECT_EQ(join.exit_code, 1);
        EXPECT_NE(join.err.find("tparts: " + native(c.name + "/" + c.name + ".txt_gz00.txt") +
                                ": the set's gzip stream is damaged: "),
                  std::string::npos)
            << join.err;
        EXPECT_NE(join.err.find(c.words), std::string::npos) << join.err;
        EXPECT_EQ(join.err.find("matches"), std::string::npos) << join.err;
        EXPECT_EQ(list_files(c.name + "_out"), Files{});
        // verify finds the same damage in memory; info will not describe the set.
        const TpartsRun verify = run_tparts({"verify", c.name});
        EXPECT_EQ(verify.exit_code, 1);
        EXPECT_EQ(verify.out, "");
        EXPECT_NE(verify.err.find(": the set's gzip stream is damaged: "), std::string::npos)
            << verify.err;
        EXPECT_EQ(run_tparts({"info", c.name}).exit_code, 1);
        const TpartsRun bytes = run_tparts({"join", "--raw", "--stdout", c.name});
        EXPECT_EQ(bytes.exit_code, 0) << bytes.err;
        EXPECT_TRUE(bytes.out == c.stream);
    }
}

#ifndef _WIN32
// An interruption while the input is being compressed (here waiting at a FIFO whose writer
// has more to say) leaves nothing: no part, and nothing of the spool.
TEST_F(Compressed, InterruptedWhileCompressingLeavesNothing) {
    ASSERT_EQ(::mkfifo("in.log", 0600), 0);
    const int writer = ::open("in.log", O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string text = log_text(500);
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    TpartsProcess split({"split", "-z", "-o", "out", "in.log"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    split.send(SIGINT);
    const TpartsRun run = split.wait();
    (void)::close(writer);
    // It says so, and then dies of the signal, as every interrupted tparts does.
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.err, "tparts: in.log: interrupted; nothing was written\n");
    EXPECT_EQ(user_files(), Files{"in.log"});
}

// Memory stays flat whatever the size: the stream goes through the spool, not memory.
TEST_F(Compressed, MemoryStaysFlat) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory is most of what such a tparts holds";
#endif
    std::string block = log_text(4000);
    {
        std::string big;
        while (big.size() < (48U << 20)) big += block + random_bytes(20000, big.size());
        write_file("big.dat", big);
    }
    const char* chosen = std::getenv("TPARTS_EXE");
    const std::string exe = chosen != nullptr && *chosen != '\0' ? chosen : TPARTS_EXE;
    const auto peak_kib = [&](const std::string& command) {
        const std::string line = "/usr/bin/time -f %M -o rss.txt " + command + " 2>/dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << command;
        const long kib = std::stol(read_file("rss.txt"));
        fs::remove("rss.txt");
        return kib;
    };
    EXPECT_LT(peak_kib(exe + " split -z -o set big.dat"), 16 * 1024);
    EXPECT_LT(peak_kib(exe + " join -o out set"), 16 * 1024);
    EXPECT_EQ(std::system("cmp -s big.dat out/big.dat"), 0);
}
#endif

}  // namespace
}  // namespace textparts::test
