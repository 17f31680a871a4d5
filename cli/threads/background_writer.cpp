#include "cli/threads/background_writer.hpp"

#include "cli/system/interruption.hpp"

namespace textparts::cli {

namespace {

// Blocks of several of the decoder's writes, one being written while the next fills.
constexpr std::uint32_t kSlots = 3;

}  // namespace

BackgroundWriter::BackgroundWriter(ByteSink& sink)
    : sink_(sink), relay_(kSlots), thread_(start_uninterrupted_thread([this] { drain(); })) {}

BackgroundWriter::~BackgroundWriter() {
    relay_.stop();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundWriter::write(Bytes bytes) {
    return sender_.gather(bytes.data(), bytes.size());
}

bool BackgroundWriter::finish() {
    if (sender_.flush()) relay_.close();
    if (thread_.joinable()) thread_.join();
    return !failed_;
}

void BackgroundWriter::drain() {
    while (const auto* slot = relay_.received()) {
        const bool written =
            sink_.write(Bytes(slot->bytes.data(), static_cast<std::size_t>(slot->length)));
        relay_.done();
        if (!written) {
            failed_ = true;
            // The sender's next write finds the relay stopped and fails.
            relay_.stop();
            return;
        }
    }
}

}  // namespace textparts::cli
