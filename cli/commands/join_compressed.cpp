/*
 * Passes a joined set's bytes on to another sink, either unchanged or inflated by a gzip reader.
 * The first write that carries bytes makes the choice, and it holds for the life of the object.
 * When inflating, the driver hands filled buffers to ToFile, which sees that the file is named and
 * then writes to the same next sink. Failure of the sink and damage to the stream are kept apart:
 * write() and finish() answer false only for the first, and damage() has words for the second.
 * finish() has to follow the last write, since it can still find damage or give the name.
 */
#include "cli/commands/join_compressed.hpp"

#include <optional>
#include <utility>

#include "cli/report/file_name_words.hpp"
#include "cli/report/messages.hpp"
#include "compress/gzip_reader.hpp"
#include "compress/gzip_reader_driver.hpp"
#include "sets/compressed_sets.hpp"
#include "sets/file_names.hpp"

namespace textparts::cli {

bool may_be_compressed(std::string_view set_name, bool raw) {
    return !raw && is_compressed_set_name(set_name);
}

// The reader and its driver, whose writes go on to the file.
struct InflatingSink::Inflation {
    struct ToFile {
        InflatingSink& owner;
        // The size is taken before held goes back to 0, which leaves the buffer free to be filled
        // from its start again. An empty buffer counts as success and does not reach the sink.
        bool write(OutBuffer& out) {
            owner.name_once();
            const Bytes bytes(out.data.data(), static_cast<std::size_t>(out.held));
            out.held = 0;
            return bytes.empty() || owner.next_.write(bytes);
        }
    };

    explicit Inflation(InflatingSink& owner) : to_file{owner}, driver(reader, out, to_file) {}

    GzipReader reader;
    OutBuffer out;
    ToFile to_file;
    // Built on the three members above it. Members are initialised in the order they are declared,
    // so this one has to stay last.
    GzipReaderDriver<ToFile> driver;
};

InflatingSink::InflatingSink(ByteSink& next, bool raw, std::function<std::string_view()> set_name,
                             std::function<void(const std::string&)> name_file, std::string shown)
    : next_(next),
      raw_(raw),
      set_name_(std::move(set_name)),
      name_file_(std::move(name_file)),
      shown_(std::move(shown)) {}

InflatingSink::~InflatingSink() = default;

bool InflatingSink::decide(Bytes first) {
    decided_ = true;
    // Under raw_ the name is not even asked for. The data is judged by the first chunk alone;
    // later chunks don't reopen the question.
    if (!raw_ && is_compressed_set(set_name_(), first.data(), first.size())) {
        inflation_ = std::make_unique<Inflation>(*this);
    }
    return inflation_ != nullptr;
}

bool InflatingSink::write(Bytes bytes) {
    // An empty chunk says nothing about the data, so it must not use up the one decision.
    if (bytes.empty()) return true;
    if (!decided_) decide(bytes);
    if (!inflation_) return next_.write(bytes);
    auto& driver = inflation_->driver;
    // The rest of a damaged stream is read for the set's own check, and dropped.
    if (driver.end() != GzipReaderDriver<Inflation::ToFile>::End::ran_out) {
        return driver.end() != GzipReaderDriver<Inflation::ToFile>::End::sink_failed;
    }
    (void)driver.take(bytes.data(), bytes.data() + bytes.size());
    return driver.end() != GzipReaderDriver<Inflation::ToFile>::End::sink_failed;
}

bool InflatingSink::finish() {
    if (!inflation_) return true;
    const auto end = inflation_->driver.finish();
    // A stream that inflates to nothing may come to its end without a write that gave the name, so
    // it is given here; after an earlier naming the call does nothing. A damaged stream gets no
    // name at this point.
    if (end != GzipReaderDriver<Inflation::ToFile>::End::damaged) name_once();
    return end != GzipReaderDriver<Inflation::ToFile>::End::sink_failed;
}

// The file takes the header's name where the file-name check lets it, else the set's name
// without its "_gz".
void InflatingSink::name_once() {
    // Leaves named_ unset while the header is incomplete, so that a later call can still give the
    // name.
    if (named_ || !inflation_ || !inflation_->reader.header_complete() || !name_file_) return;
    named_ = true;
    const GzipReader& reader = inflation_->reader;
    const std::optional<std::string_view> usable = reader.usable_name(kThisSystemsNameRules);
    std::string name(usable.value_or(std::string_view()));
    // From here an empty name means that the header gave none that can be used.
    if (!name.empty() && name_fault(name)) name.clear();
    const std::string inside(name_inside(set_name_()));
    // Told only when the header did carry a name and it was refused. A header without one falls
    // back to the set's name silently.
    if (name.empty() && !reader.unchecked_name().empty()) {
        tell(escape_for_terminal(shown_) + ": the gzip stream names the file " +
             quoted_name(reader.unchecked_name()) + ", which no file here may be called; " +
             (name_fault(inside) ? "the set's own name is kept"
                                 : "restored as " + quoted_name(inside)));
    }
    if (name.empty() && !name_fault(inside)) name = inside;
    // Where the set's name fails the check too, name_file_ is not called and the file keeps the
    // name it had.
    if (!name.empty()) name_file_(name);
}

bool InflatingSink::inflating() const {
    return inflation_ != nullptr;
}

std::string InflatingSink::damage() const {
    if (!inflation_ ||
        inflation_->driver.end() != GzipReaderDriver<Inflation::ToFile>::End::damaged) {
        return {};
    }
    return std::string(gzip_fault_words(inflation_->reader.fault()));
}

std::uint64_t InflatingSink::compressed_bytes() const {
    return inflation_ ? inflation_->reader.bytes_in() : 0;
}

std::uint64_t InflatingSink::original_bytes() const {
    return inflation_ ? inflation_->reader.bytes_out() : 0;
}

}  // namespace textparts::cli
