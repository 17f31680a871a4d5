#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace textparts::test {

// Each test runs the real program in a fresh directory of its own, the way the front end
// does: file.ini and _123flag_ written first, the result read from the flag file.
class ProgramTest : public ::testing::Test {
  protected:
    using Files = std::vector<std::string>;

    static std::string split_settings(const std::string& output_directory, const std::string& input,
                                      int size_level = 0, int part_limit = 99,
                                      const std::string& set_code = "ABCD") {
        return std::to_string(size_level) + "\n" + std::to_string(part_limit) + "\n" + set_code +
               "\n" + output_directory + "\n" + input + "\n";
    }
    static std::string join_settings(const std::string& output_directory,
                                     const std::string& first_part) {
        return "0\n99\nABCD\n" + output_directory + "\n" + first_part + "\n";
    }

    // Writes the settings and the mode digit, runs the program, returns its exit code.
    int run_job(char mode, const std::string& settings,
                const std::vector<std::string>& arguments = {}) {
        write_file("file.ini", settings);
        write_file("_123flag_", std::string(1, mode));
        return run_textparts(arguments);
    }
    int split(const std::string& settings) { return run_job('8', settings); }
    int join(const std::string& settings) { return run_job('9', settings); }

    // Bytes without runs, so that their packed text is as long as it gets.
    static std::string scattered_bytes(std::size_t count) {
        std::string bytes(count, '\0');
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
        return bytes;
    }
    // The first part of a one-part set of "abc" named `name`, as the splitter writes it.
    static std::string one_part_set(const std::string& name) {
        return "ZQWKABCD" + std::string(1, static_cast<char>(' ' + name.size())) + name + "HF9S~";
    }

    static std::string flag() { return read_file("_123flag_"); }
    static std::string status_line(int status) { return std::to_string(status) + "\r\n"; }

    ScratchDir dir_;
};

}  // namespace textparts::test
