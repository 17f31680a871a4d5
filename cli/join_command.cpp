#include <memory>
#include <optional>
#include <system_error>

#include "cli/background_writer.hpp"
#include "cli/checksum_file.hpp"
#include "cli/commands.hpp"
#include "cli/each_argument.hpp"
#include "cli/file_name_words.hpp"
#include "cli/files.hpp"
#include "cli/hashing_sink.hpp"
#include "cli/interruption.hpp"
#include "cli/messages.hpp"
#include "cli/paths.hpp"
#include "cli/set_reader.hpp"
#include "cli/system_files.hpp"
#include "codec/output_name.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

namespace {

// The rebuilt file, opened once the header has told its name.
class JoinTarget : public ByteSink {
  public:
    JoinTarget(const JoinOptions& options, std::string restored_name, std::string first_part)
        : options_(options),
          restored_name_(std::move(restored_name)),
          first_part_(std::move(first_part)) {}

    void set_stream(const JoinStream& stream) { stream_ = &stream; }
    bool write(Bytes bytes) override { return open() && output_->write(bytes); }

    // Opens the output when the header is complete, even before any byte comes.
    bool open() {
        if (opened_) return !failed_;
        opened_ = true;
        if (options_.to_standard_output) {
            file_.use_standard_output();
            return true;
        }
        std::string target = options_.output_file;
        if (target.empty()) {
            // The checksum file's name is checked as it is read.
            if (restored_name_.empty()) {
                const std::string name(output_name_for(stream_->set_name().view()).view());
                if (const auto fault = name_fault(name)) {
                    name_error_ = {first_part_, "the set's name gives the file name " +
                                                    quoted_name(name) + ", which " + *fault +
                                                    " (--output names another)"};
                    failed_ = true;
                    return false;
                }
                restored_name_ = name;
            }
            target = from_path(to_path(options_.output_directory) / to_path(restored_name_));
        }
        failed_ = !file_.open(target, options_.force);
        if (!failed_) write_on_own_thread();
        return !failed_;
    }
    // Waits for every write handed over; false when one failed, which the file's error()
    // then tells.
    bool finish_writing() {
        const bool written = !writer_ || writer_->finish();
        stop_writing();
        return written;
    }
    // The writing thread ends without writing what is still queued; the file is the
    // caller's again, error() included.
    void stop_writing() {
        writer_.reset();
        output_ = &file_;
    }
    OutputFile& file() { return file_; }
    // Why the output could not be opened or written.
    [[nodiscard]] const FileError& error() const {
        return name_error_.path.empty() ? file_.error() : name_error_;
    }
    [[nodiscard]] bool failed() const { return failed_; }

  private:
    // A plain file's writes never block for good, so a thread of their own may take them
    // while the caller's thread decodes, and the caller's thread still takes interruptions.
    // A FIFO, a device or standard output is written where the signal lands.
    void write_on_own_thread() {
        if (file_.direct() || system::processors_to_run_on() <= 1) return;
        try {
            output_ = &writer_.emplace(file_);
        } catch (const std::system_error&) {
            // No thread to be had: the caller's thread writes.
        }
    }

    const JoinOptions& options_;
    std::string restored_name_;
    std::string first_part_;
    FileError name_error_;
    const JoinStream* stream_ = nullptr;
    OutputFile file_;
    // After the file: the thread that writes into it ends first.
    std::optional<BackgroundWriter> writer_;
    ByteSink* output_ = &file_;
    bool opened_ = false;
    bool failed_ = false;
};

int join_one(const std::string& argument, const JoinOptions& options, Chunk& chunk) {
    std::string prefix;
    if (!locate_set(argument, prefix)) return kExitSetProblem;
    const std::string checksum_name = checksum_path(prefix);
    std::optional<ChecksumLine> checksum;
    if (!find_checksum(checksum_name, checksum)) return kExitSetProblem;
    JoinTarget target(options, checksum ? checksum->file_name : std::string(),
                      part_path(prefix, 0));
    HashingSink hashing(target, checksum.has_value());
    JoinStream stream(hashing);
    target.set_stream(stream);
    SetScan scan;
    const ScanResult result = scan_set(prefix, stream, chunk, scan);
    if (result == ScanResult::ok && target.open() && target.finish_writing()) {
        if (checksum) {
            const std::string rebuilt = platform::to_hex(hashing.finish());
            if (rebuilt != checksum->hex_digest) {
                complain_about(checksum_name,
                               "the rebuilt file does not match: its SHA-256 is " + rebuilt);
                target.file().discard();
                return kExitSetProblem;
            }
        }
        if (target.file().commit()) {
            // The target's name may come from the set or its checksum file.
            if (checksum) {
                tell(escape_for_terminal(target.file().target()) + ": matches " + checksum_name);
            }
            return kExitOk;
        }
    }
    target.stop_writing();
    const FileError& error = target.error();
    // An interruption is told once: the writing thread may have come upon it too, after a
    // read of the parts had stopped on it.
    const bool told_already = result == ScanResult::set_problem && interrupted();
    if (result != ScanResult::set_problem || target.failed() ||
        (!error.path.empty() && !told_already)) {
        complain_about(escape_for_terminal(error.path), error.reason);
    }
    target.file().discard();
    return kExitSetProblem;
}

}  // namespace

int run_join(const JoinOptions& options) {
    const bool into_directory = options.output_file.empty() && !options.to_standard_output;
    if (into_directory && !output_directory_usable(options.output_directory)) {
        return kExitSetProblem;
    }
    return for_each_argument(options.parts, [&](const std::string& part, Chunk& chunk) {
        return join_one(part, options, chunk);
    });
}

}  // namespace textparts::cli
