#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/e2e/program_fixture.hpp"

namespace textparts::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
void set_variable(const char* name, const char* value) {
    (void)_putenv_s(name, value);
}
void unset_variable(const char* name) {
    (void)_putenv_s(name, "");
}
#else
void set_variable(const char* name, const char* value) {
    (void)::setenv(name, value, 1);
}
void unset_variable(const char* name) {
    (void)::unsetenv(name);
}
#endif

// Sets environment variables for the programs this test starts, and restores them.
class ScopedEnvironment {
  public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        set_variable(name, value.c_str());
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->existed) {
                set_variable(it->name, it->value.c_str());
            } else {
                unset_variable(it->name);
            }
        }
    }

  private:
    struct Saved {
        const char* name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved_;
};

class FaultInjection : public ProgramTest {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "faults are injected with Linux devices (/dev/full, sysfs) and users";
#endif
    }

    // Makes `path` a name of the always-full device: every write to it fails with ENOSPC.
    static void full_disk_at(const fs::path& path) {
        fs::create_symlink("/dev/full", path);
    }

    // A set of four parts of 30000 characters made from 100000 random-looking bytes.
    void make_set() {
        std::string bytes(100000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
        write_file("in.bin", bytes);
        fs::create_directory("out");
        ASSERT_EQ(split(split_settings("out", "in.bin")), 0);
        ASSERT_GE(list_files("out").size(), 4u);
    }
};

TEST_F(FaultInjection, AFullDiskUnderTheWorkFileOfASplit) {
    write_file("in.bin", std::string(300000, 'x') + "y");
    full_disk_at("_temp_");
    fs::create_directory("out");
    EXPECT_EQ(split(split_settings("out", "in.bin")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(list_files("out"), Files{});
}

TEST_F(FaultInjection, AFullDiskUnderTheFirstPart) {
    write_file("in.bin", "abc");
    fs::create_directory("out");
    full_disk_at("out/in_bin00.txt");
    EXPECT_EQ(split(split_settings("out", "in.bin")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(read_file("_temp_"), "HF9S~");
}

TEST_F(FaultInjection, AFullDiskUnderALaterPart) {
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
    write_file("in.bin", bytes);
    fs::create_directory("out");
    full_disk_at("out/in_bin02.txt");
    EXPECT_EQ(split(split_settings("out", "in.bin")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(fs::file_size("out/in_bin00.txt"), 30000u);
    EXPECT_EQ(fs::file_size("out/in_bin01.txt"), 30000u);
    EXPECT_FALSE(exists("out/in_bin03.txt"));
}

TEST_F(FaultInjection, AFullDiskUnderTheWorkFileOfAJoin) {
    make_set();
    fs::remove("_temp_");
    full_disk_at("_temp_");
    fs::create_directory("rebuilt");
    EXPECT_EQ(join(join_settings("rebuilt", "out\\in_bin00.txt")), 1);
    EXPECT_EQ(flag(), status_line(3));
    EXPECT_EQ(list_files("rebuilt"), Files{});
}

TEST_F(FaultInjection, AFullDiskUnderTheRebuiltFile) {
    make_set();
    fs::create_directory("rebuilt");
    full_disk_at("rebuilt/in_.bin");
    EXPECT_EQ(join(join_settings("rebuilt", "out\\in_bin00.txt")), 1);
    EXPECT_EQ(flag(), status_line(3));
}

// The job itself succeeds; only the status can't be written, which the exit code must say.
TEST_F(FaultInjection, AFullDiskUnderTheFlagFile) {
    write_file("in.bin", "abc");
    ScopedEnvironment environment;
    environment.set("LD_PRELOAD", FULL_FLAG_SHIM);
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.set("ASAN_OPTIONS",
                    std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    EXPECT_EQ(split(split_settings("", "in.bin")), 1);
    // Truncated when it was opened, as on a full disk; then the status found no room.
    EXPECT_EQ(flag(), "");
    EXPECT_EQ(read_file("in_bin00.txt"), "ZQWKABCD&in_binHF9S~");
}

TEST_F(FaultInjection, AnInputThatCantBeReadInFull) {
    write_file("_temp_", "older~");
    // sysfs files claim 4096 bytes and deliver a few: a file that shrank after it was measured.
    const fs::path short_file = "/sys/devices/system/cpu/online";
    ASSERT_TRUE(fs::exists(short_file));
    fs::create_symlink(short_file, "short.bin");
    EXPECT_EQ(split(split_settings("", "short.bin")), 1);
    EXPECT_EQ(flag(), status_line(2));
    EXPECT_EQ(list_files(), (Files{"_123flag_", "_temp_", "file.ini", "short.bin"}));
    // The shortage shows only once reading has begun, after the work file was created.
    EXPECT_EQ(read_file("_temp_"), "");

    write_file("_temp_", "older~");
    fs::create_directory("a directory");
    EXPECT_EQ(split(split_settings("", "a directory")), 1);
    EXPECT_EQ(flag(), status_line(2));
    EXPECT_EQ(read_file("_temp_"), "older~");  // refused before the work file was created
}

// Root reads any file, so these run the program as an ordinary user.
TEST_F(FaultInjection, FilesThatCantBeOpenedForReading) {
    fs::permissions(".", fs::perms::all);
    write_file("in.bin", "abc");
    fs::permissions("in.bin", fs::perms::none);
    write_file("file.ini", split_settings("", "in.bin"));
    write_file("_123flag_", "8");
    fs::permissions("_123flag_", fs::perms::all);
    EXPECT_EQ(run_textparts({}, true), 1);
    EXPECT_EQ(flag(), status_line(2));

    write_file("s00.txt", "ZQWKABCD!s0~");
    fs::permissions("s00.txt", fs::perms::none);
    write_file("file.ini", join_settings("", "s00.txt"));
    write_file("_123flag_", "9");
    EXPECT_EQ(run_textparts({}, true), 1);
    EXPECT_EQ(flag(), status_line(2));
    fs::create_directory("part dir00.txt");
    EXPECT_EQ(join(join_settings("", "part dir00.txt")), 1);
    EXPECT_EQ(flag(), status_line(2));
}

}  // namespace
}  // namespace textparts::test
