#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace textparts::test {

// A fresh directory that the test process works in while the object lives; it is removed
// afterwards and the previous working directory comes back.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
bool exists(const std::filesystem::path& path);
// Every file below `dir` (working directory by default), as sorted relative paths with '/'.
std::vector<std::string> list_files(const std::filesystem::path& dir = ".");

// Bytes written as text: "5A 5B" for two bytes.
std::string hex(std::string_view bytes);
std::string from_hex(std::string_view hex_text);

}  // namespace textparts::test
