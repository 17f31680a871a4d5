#include <filesystem>
#include <memory>

#include "cli/commands.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "cli/set_reader.hpp"
#include "codec/output_name.hpp"

namespace textparts::cli {

namespace {

namespace fs = std::filesystem;

// The rebuilt file, opened once the header has told its name.
class JoinTarget : public ByteSink {
  public:
    JoinTarget(const JoinOptions& options, const JoinStream*& stream)
        : options_(options), stream_(stream) {}

    bool write(Bytes bytes) override { return open() && file_.write(bytes); }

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
            target = (fs::path(options_.output_directory) /
                      output_name_for(stream_->set_name().view()).view())
                         .string();
        }
        failed_ = !file_.open(target, options_.force);
        return !failed_;
    }
    OutputFile& file() { return file_; }
    [[nodiscard]] bool failed() const { return failed_; }

  private:
    const JoinOptions& options_;
    const JoinStream*& stream_;
    OutputFile file_;
    bool opened_ = false;
    bool failed_ = false;
};

int join_one(const std::string& argument, const JoinOptions& options, Chunk& chunk) {
    std::string prefix;
    if (!locate_set(argument, prefix)) return kExitSetProblem;
    const JoinStream* stream_view = nullptr;
    JoinTarget target(options, stream_view);
    JoinStream stream(target);
    stream_view = &stream;
    SetScan scan;
    const ScanResult result = scan_set(prefix, stream, chunk, scan);
    if (result == ScanResult::ok && target.open() && target.file().commit()) return kExitOk;
    if (result != ScanResult::set_problem || target.failed()) {
        complain_about(target.file().error().path, target.file().error().reason);
    }
    target.file().discard();
    return kExitSetProblem;
}

}  // namespace

int run_join(const JoinOptions& options) {
    const auto chunk = std::make_unique<Chunk>();
    int exit_code = kExitOk;
    for (const std::string& part : options.parts) {
        const int code = join_one(part, options, *chunk);
        if (code != kExitOk) exit_code = code;
    }
    return exit_code;
}

}  // namespace textparts::cli
