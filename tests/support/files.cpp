/*
 * Gives tests a private working directory and whole-file helpers. ScratchDir changes the working
 * directory of the whole process, so relative paths given to the helpers land in it while it
 * lives, and nested objects must end in reverse order. Reading and writing throw on failure, while
 * cleaning up ignores errors.
 */
#include "tests/support/files.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace textparts::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : previous_(fs::current_path()) {
    // Tests run in parallel processes: the name must not repeat across them.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ =
        fs::temp_directory_path() / ("textparts-test-" + std::to_string(std::random_device()()) +
                                     "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
    fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // A destructor must not throw, so errors are dropped. The directory is left before it is
    // removed because Windows won't delete a current directory, and the owner's rights are added
    // back in case a test took them away.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one check covers opening and writing.
    if (!out) throw std::runtime_error("can't write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path.string());
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("can't read " + path.string());
    return bytes;
}

bool exists(const fs::path& path) {
    std::error_code ignored;
    // The link itself is looked at, not its target, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<std::string> list_files(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(dir).generic_string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

std::string hex(std::string_view bytes) {
    std::string text;
    char digits[4];
    // The cast to unsigned char keeps a byte such as A1 from being sign-extended to FFFFFFA1.
    for (const char c : bytes) {
        (void)std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        if (!text.empty()) text += ' ';
        text += digits;
    }
    return text;
}

std::string from_hex(std::string_view hex_text) {
    std::string bytes;
    for (std::size_t i = 0; i < hex_text.size();) {
        if (hex_text[i] == ' ') {
            ++i;
            continue;
        }
        // For "5A 5B" this takes 5A at 0, skips the space at 2 and takes 5B at 3; stoi throws if
        // no hex digit starts the pair.
        bytes += static_cast<char>(std::stoi(std::string(hex_text.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return bytes;
}

}  // namespace textparts::test
