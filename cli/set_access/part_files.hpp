#pragma once

#include <string>
#include <vector>

#include "cli/system/file_error.hpp"
#include "sets/core_streams.hpp"

namespace textparts::cli {

// The parts of a set as files named PREFIX00.txt, PREFIX01.txt, ...: each written into a
// new file of a hidden temporary name beside them, and put under its own name by commit()
// once the whole set is written. So no link or file under a part's name is ever written
// through, and a split that fails leaves whatever stood under those names as it was.
// Whatever is not committed is removed, the temporary files alone.
class PartFiles : public PartSink {
  public:
    PartFiles(std::string prefix, bool force) : prefix_(std::move(prefix)), force_(force) {}
    ~PartFiles() override;
    PartFiles(const PartFiles&) = delete;
    PartFiles& operator=(const PartFiles&) = delete;

    bool open_first() { return open_part(); }
    bool write(Bytes bytes) override;
    bool next_part() override;
    // Closes the last part; false when a write can't be confirmed.
    bool close();
    // A file that belongs with the set, such as its checksum, written whole now and put in
    // place with the parts.
    bool write_file_beside(const std::string& path, Bytes bytes);
    // Puts every part and file beside under its name, replacing what stands there only with
    // `force`; false with error() set, and then none of them stays.
    bool commit();
    // Removes the temporary files not committed.
    void remove_all();

    [[nodiscard]] const FileError& error() const { return error_; }
    [[nodiscard]] int parts_written() const { return parts_; }

  private:
    // A file written under `temporary` that goes under `target`.
    struct Pending {
        std::string temporary;
        std::string target;
    };

    bool open_part();
    bool create(const std::string& target);
    bool close_current();

    std::string prefix_;
    bool force_;
    int fd_ = -1;
    int parts_ = 0;
    std::vector<Pending> pending_;  // the parts in number order, then the files beside
    FileError error_;
};

}  // namespace textparts::cli
