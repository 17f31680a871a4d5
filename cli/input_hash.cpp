/*
 * Takes a file's SHA-256 on the side: start() opens the file again and launches a thread that runs
 * hash(), which passes chunks to a BackgroundHash, and finish() joins that thread and hands out
 * the digest. The plain members need no lock, since they are read only after the join.
 */
#include "cli/input_hash.hpp"

#include <memory>

#include "cli/background_hash.hpp"
#include "cli/interruption.hpp"
#include "cli/messages.hpp"

namespace textparts::cli {

bool InputHash::start(const InputFile& input) {
    if (!input.open_again(file_, error_)) {
        complain_about(error_.path, "can't be opened once more for its checksum: " + error_.reason);
        return false;
    }
    // Started last, once file_ is open, since the thread uses the members through `this`.
    thread_ = start_uninterrupted_thread([this] { hash(); });
    return true;
}

InputHash::~InputHash() {
    stop_ = true;
    // After finish() the thread is no longer joinable, so this join is for a hash given up early.
    if (thread_.joinable()) thread_.join();
}

void InputHash::hash() {
    // The reads go on while another thread hashes: one thread doing both would leave the
    // hash behind the split.
    BackgroundHash sha;
    const auto chunk = std::make_unique_for_overwrite<Chunk>();
    for (;;) {
        // Leaves digest_ empty; the flag is looked at once a chunk, so a read under way ends
        // first.
        if (stop_) return;
        const std::int64_t got = file_.read(*chunk, error_);
        if (got < 0) {
            failed_ = true;
            return;
        }
        if (got == 0) break;
        sha.update(Bytes(chunk->data(), static_cast<std::size_t>(got)));
    }
    digest_ = sha.finish();
}

std::optional<platform::Sha256::Digest> InputHash::finish() {
    thread_.join();
    if (failed_) complain_about(error_.path, error_.reason);
    return digest_;
}

}  // namespace textparts::cli
