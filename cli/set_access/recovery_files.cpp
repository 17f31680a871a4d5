/*
 * Reads the data and recovery part files of a set, has them judged together, and from that
 * judgement rebuilds lost data parts or writes recovery parts anew. read_recovery_set comes first:
 * it fills RecoverySetFiles, whose judgement points into the path lists by index. Rebuilding then
 * opens those files a second time, so a pass holds them to what was judged and stops with a
 * complaint when one differs. Sources stream through the caller's Chunk, in as many passes as the
 * memory budget asks for, and results leave through callbacks.
 */
#include "cli/set_access/recovery_files.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cli/report/messages.hpp"
#include "cli/system/input_file.hpp"
#include "cli/system/path_status.hpp"
#include "parts/part_format.hpp"
#include "platform/sha256.hpp"
#include "recovery/rebuilder_parity.hpp"
#include "recovery/recovery_encoder.hpp"
#include "sets/channel_part.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

// A part file's raw pieces for the channel's reading.
class RawFile {
  public:
    // Borrows the file and the chunk. Each read overwrites the chunk, so a piece is good only
    // until the next read_raw.
    RawFile(InputFile& file, Chunk& chunk) : file_(file), chunk_(chunk) {}
    bool read_raw(std::span<std::uint8_t>& piece) {
        FileError error;
        const std::int64_t got = file_.read(chunk_, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        piece = std::span<std::uint8_t>(chunk_.data(), static_cast<std::size_t>(got));
        return true;
    }
    bool rewind_raw() {
        FileError error;
        if (file_.rewind(error)) return true;
        complain_about(error.path, error.reason);
        return false;
    }

  private:
    InputFile& file_;
    Chunk& chunk_;
};

bool open_plain(const std::string& path, InputFile& file) {
    FileError error;
    if (!file.open(path, error)) {
        complain_about(error.path, error.reason);
        return false;
    }
    if (!file.is_regular()) {
        complain_about(path, "is not a plain file");
        return false;
    }
    return true;
}

// Hands the part's bytes as the channel turns them back to `take`; a byte the channel
// refuses ends the part there (its hash then matches none). False when a read failed.
template <typename Take>
bool read_data_file(const std::string& path, bool first, Chunk& chunk, Take take) {
    InputFile file;
    if (!open_plain(path, file)) return false;
    RawFile raw(file, chunk);
    ChannelPart channel;
    channel.begin(first);
    for (;;) {
        Bytes slice;
        const ChannelRead read = channel.next(raw, slice);
        if (read == ChannelRead::failed) return false;
        // An empty slice is the end of the part. A refused byte answers true as well, so a caller
        // learns of it only from the hash or length of what `take` was given.
        if (read == ChannelRead::refused || slice.empty()) return true;
        take(slice.data(), slice.data() + slice.size());
    }
}

// What a first part's header says: the set code and name, when the characters begin so.
void read_header(const std::uint8_t* text, std::size_t count, recovery::DataFileSeen& seen) {
    const std::size_t fixed = part_format::kFixedHeaderLength;
    if (count < fixed ||
        std::memcmp(text, part_format::kMagic.data(), part_format::kMagic.size()) != 0) {
        return;
    }
    // The last character of the fixed header gives the name's length as a distance from
    // kNameLengthBase: five above it means five characters, and `count` must then be at least
    // `fixed` + 5. A length outside 0 to kMaxSetName leaves `seen` without a header.
    const int name_length = text[fixed - 1] - part_format::kNameLengthBase;
    if (name_length < 0 ||
        static_cast<std::size_t>(name_length) > recovery::Manifest::kMaxSetName ||
        count < fixed + static_cast<std::size_t>(name_length)) {
        return;
    }
    seen.header = true;
    seen.set_code = SetCode(std::string_view(
        reinterpret_cast<const char*>(text) + part_format::kSetCodeAt, kSetCodeLength));
    seen.set_name = FixedString<recovery::Manifest::kMaxSetName>(std::string_view(
        reinterpret_cast<const char*>(text) + fixed, static_cast<std::size_t>(name_length)));
}

// Takes the hash, the count and the possible header from one pass over the same characters.
// `named` is the number the file stands under, and 0 has the channel read it as a first part.
bool see_data_file(const std::string& path, int named, Chunk& chunk, recovery::DataFileSeen& seen) {
    seen.named = named;
    platform::Sha256 hash;
    std::array<std::uint8_t, part_format::kFixedHeaderLength + recovery::Manifest::kMaxSetName>
        head{};
    std::size_t head_count = 0;
    recovery::CharacterGather gather;
    const auto consume = [&](const std::uint8_t* characters, std::size_t count) {
        hash.update(characters, count);
        seen.characters += count;
        // Once `head` is full, `fits` is 0 and characters go only to the hash and the count. With
        // 10 places left and 64 characters coming, 10 are kept.
        const std::size_t fits = std::min(count, head.size() - head_count);
        std::memcpy(head.data() + head_count, characters, fits);
        head_count += fits;
    };
    const bool read = read_data_file(path, named == 0, chunk,
                                     [&](const std::uint8_t* begin, const std::uint8_t* end) {
                                         gather.feed(begin, end, consume);
                                     });
    // The gather may still hold characters after the last slice, so it is flushed before the hash
    // is finished and the header read; later they would count in neither.
    gather.flush(consume);
    seen.sha256 = hash.finish();
    read_header(head.data(), head_count, seen);
    return read;
}

// Reads a recovery part file whole into `reader`; false when a read failed.
bool read_recovery_file(const std::string& path, Chunk& chunk,
                        recovery::RecoveryPartReader& reader) {
    // The bytes go to the reader as they lie in the file, without the channel's reading. True says
    // only that the end was reached; the caller must ask reader.finish() whether the part is
    // whole.
    InputFile file;
    if (!open_plain(path, file)) return false;
    for (;;) {
        FileError error;
        const std::int64_t got = file.read(chunk, error);
        if (got < 0) {
            complain_about(error.path, error.reason);
            return false;
        }
        if (got == 0) return true;
        reader.take(chunk.data(), chunk.data() + got);
    }
}

bool changed(const std::string& path) {
    complain_about(path, "changed while it was read; nothing was rebuilt");
    return false;
}

// One pass over the intact sources for lost parts [first, first + count).
bool rebuild_pass(const RecoverySetFiles& files, Chunk& chunk, std::size_t first, std::size_t count,
                  std::vector<std::uint8_t>& memory,
                  const std::function<bool(int, std::span<const std::uint8_t>)>& rebuilt) {
    const recovery::SetJudgement& judged = files.judged;
    const recovery::RecoveryLayout& layout = *judged.layout;
    const std::vector<bool> intact = judged.recovery_intact();
    // A vector of bool packs its values as bits and cannot be seen through a span of bool, so the
    // flags are copied into a plain array that lives until the pass ends.
    const auto flags = std::make_unique<bool[]>(intact.size());
    std::copy(intact.begin(), intact.end(), flags.get());
    const auto rebuilder = std::make_unique<recovery::Rebuilder>(
        layout, judged.lost, std::span<const bool>(flags.get(), intact.size()), memory, first,
        count);
    if (!rebuilder->can_rebuild()) return false;
    for (int part = 0; part < layout.data_parts(); ++part) {
        // `holder` is an index into data_paths, not a part number. It is negative for a part that
        // no file holds, which is then no source for this pass.
        const int holder = judged.holder[static_cast<std::size_t>(part)];
        if (holder < 0) continue;
        const std::string& path = files.data_paths[static_cast<std::size_t>(holder)];
        rebuilder->begin_data(part);
        if (!read_data_file(path, part == 0, chunk,
                            [&](const std::uint8_t* begin, const std::uint8_t* end) {
                                rebuilder->take(begin, end);
                            })) {
            return false;
        }
        if (!rebuilder->end_source()) return changed(path);
    }
    recovery::RebuilderParity parity(*rebuilder);
    for (std::size_t r = 0; r < judged.recovery_holder.size(); ++r) {
        const int holder = judged.recovery_holder[r];
        if (holder < 0) continue;
        const std::string& path = files.recovery_paths[static_cast<std::size_t>(holder)];
        // The reader passes the file's parity on to the rebuilder through `parity`, so the
        // rebuilder must know which recovery part is coming before the first byte is read.
        rebuilder->begin_recovery(static_cast<int>(r));
        const auto reader = std::make_unique<recovery::RecoveryPartReader>(&parity);
        if (!read_recovery_file(path, chunk, *reader)) return false;
        if (reader->finish() != recovery::RecoveryPartReader::Fault::none ||
            !rebuilder->end_source()) {
            return changed(path);
        }
    }
    // Nothing is handed out before the pass is complete. Slot `t` is the lost part at `first + t`.
    // The next pass works in the same memory, so `rebuilt` has to use or copy the characters
    // before it returns.
    if (!rebuilder->complete()) return false;
    for (std::size_t t = 0; t < count; ++t) {
        if (!rebuilt(judged.lost[first + t], rebuilder->rebuilt(t))) return false;
    }
    return true;
}

// One pass over the data parts for parity streams [first, first + count).
std::unique_ptr<recovery::RecoveryEncoder> encode_pass(const recovery::RecoveryLayout& layout,
                                                       const std::vector<std::string>& part_files,
                                                       Chunk& chunk, int first, int count,
                                                       std::vector<std::uint8_t>& memory) {
    // The buffer is the caller's and must outlive the encoder returned. Resizing may move it, so
    // the streams of an encoder from an earlier pass are not to be read after this.
    memory.resize(recovery::RecoveryEncoder::memory_for(layout, count));
    auto encoder = std::make_unique<recovery::RecoveryEncoder>(layout, first, count, memory);
    for (int part = 0; part < layout.data_parts(); ++part) {
        const std::string& path = part_files[static_cast<std::size_t>(part)];
        if (!read_data_file(path, part == 0, chunk,
                            [&](const std::uint8_t* begin, const std::uint8_t* end) {
                                encoder->take(begin, end);
                            })) {
            return nullptr;
        }
        encoder->end_part();
        // Asked after each part so that the complaint names the file that differs; a fault that
        // shows only in finish() is laid to the last file.
        if (encoder->fault() != recovery::RecoveryEncoder::Fault::none) {
            changed(path);
            return nullptr;
        }
    }
    if (encoder->finish() != recovery::RecoveryEncoder::Fault::none) {
        changed(part_files.back());
        return nullptr;
    }
    return encoder;
}

// Recovery part `r`'s text from the streams the encoder holds, into `sink`.
bool write_recovery_part(const recovery::RecoveryLayout& layout,
                         const recovery::RecoveryEncoder& encoder,
                         std::span<const std::uint8_t> manifest, int r, ByteSink& sink) {
    DecodedBytes buffered{sink};
    const auto out = std::make_unique<OutBuffer>();
    recovery::RecoveryPartWriter<DecodedBytes> writer(*out, buffered, layout, r, manifest);
    // The part's parity is one run over the streams laid end to end. With a part size of 1000,
    // offset 700 and length 800, the loop takes 300 characters from stream 0 at 700, then 500 from
    // stream 1 at 0. Stream numbers are those of the whole layout, so the encoder must hold the
    // ones streams_of names.
    std::uint64_t at = layout.parity_offset(r);
    std::uint64_t left = layout.parity_length(r);
    while (left > 0) {
        const auto stream = static_cast<int>(at / layout.part_size());
        const auto within = static_cast<std::size_t>(at % layout.part_size());
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(left), layout.part_size() - within);
        writer.take_parity(encoder.stream(stream).data() + within, n);
        at += n;
        left -= n;
    }
    return writer.finish();
}

// The parity streams recovery part `r` carries: [first, last].
std::pair<int, int> streams_of(const recovery::RecoveryLayout& layout, int r) {
    // At part size 1000, offset 700 and length 300 end at 999, in stream 0 alone, while length 301
    // reaches stream 1. A length of 0 counts as 1, so that the end never comes before the
    // beginning.
    const std::uint64_t begin = layout.parity_offset(r);
    const std::uint64_t end = begin + std::max<std::uint32_t>(layout.parity_length(r), 1) - 1;
    return {static_cast<int>(begin / layout.part_size()),
            static_cast<int>(end / layout.part_size())};
}

}  // namespace

bool remake_recovery_parts(const RecoverySetFiles& files,
                           const std::vector<std::string>& part_files, Chunk& chunk,
                           std::size_t budget, const std::vector<int>& wanted,
                           const std::function<ByteSink*(int)>& open,
                           const std::function<bool(int)>& written) {
    // The judgement must have a layout and a manifest, as both are used here without being asked
    // for, and part_files must name a file for each data part.
    const recovery::SetJudgement& judged = files.judged;
    const recovery::RecoveryLayout& layout = *judged.layout;
    const auto& manifest = files.recovery[static_cast<std::size_t>(judged.manifest_from)].manifest;
    const int all = layout.parity_streams();
    const bool one_pass = recovery::RecoveryEncoder::memory_for(layout, all) <= budget;
    std::vector<std::uint8_t> memory;
    std::unique_ptr<recovery::RecoveryEncoder> encoder;
    for (const int r : wanted) {
        // All streams in one pass where they fit; else the one or two that the part carries.
        if (!encoder || !one_pass) {
            const auto [first, last] =
                one_pass ? std::pair<int, int>{0, all - 1} : streams_of(layout, r);
            encoder = encode_pass(layout, part_files, chunk, first, last - first + 1, memory);
            if (!encoder) return false;
        }
        // The sink is asked for only after the encoding pass, so a source that fails there leaves
        // no output begun for this part. `written` follows only a text that was finished.
        ByteSink* sink = open(r);
        if (sink == nullptr) return false;
        if (!write_recovery_part(layout, *encoder, manifest, r, *sink) || !written(r)) {
            return false;
        }
    }
    return true;
}

std::string RecoverySetFiles::holder_of(int part) const {
    if (part < 0 || static_cast<std::size_t>(part) >= judged.holder.size()) return {};
    const int holder = judged.holder[static_cast<std::size_t>(part)];
    return holder < 0 ? std::string() : data_paths[static_cast<std::size_t>(holder)];
}

bool recovery_parts_beside(const SetLocation& set) {
    for (int r = 0; r < recovery::RecoveryLayout::kMaxRecoveryParts; ++r) {
        if (path_exists(recovery_part_file_name(set.prefix, r))) return true;
    }
    return false;
}

// `files` must come in empty, because entries are appended and the judgement refers to them by
// index.
bool read_recovery_set(const SetLocation& set, Chunk& chunk, RecoverySetFiles& files) {
    files.prefix = set.prefix;
    for (int r = 0; r < recovery::RecoveryLayout::kMaxRecoveryParts; ++r) {
        const std::string path = recovery_part_file_name(set.prefix, r);
        if (!path_exists(path)) continue;
        const auto reader = std::make_unique<recovery::RecoveryPartReader>();
        if (!read_recovery_file(path, chunk, *reader)) return false;
        recovery::RecoveryFileSeen seen;
        seen.named = r;
        seen.fault = reader->finish();
        // A faulty recovery part is still listed, with its fault, but without index or manifest.
        // The manifest is copied because the reader is gone after this round.
        if (seen.fault == recovery::RecoveryPartReader::Fault::none) {
            seen.index = reader->index();
            const auto bytes = reader->manifest_bytes();
            seen.manifest.assign(bytes.begin(), bytes.end());
        }
        // Path and finding are appended together, so one index serves both lists where numbers are
        // skipped: with only r01 and r03 present, r03 is at index 1.
        files.recovery_paths.push_back(path);
        files.recovery.push_back(std::move(seen));
    }
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        const std::string path = set.part(number);
        if (!path_exists(path)) continue;
        recovery::DataFileSeen seen;
        if (!see_data_file(path, number, chunk, seen)) return false;
        files.data_paths.push_back(path);
        files.data.push_back(seen);
    }
    files.judged = recovery::judge_set(files.data, files.recovery);
    return true;
}

bool rebuild_lost_parts(const RecoverySetFiles& files, Chunk& chunk, std::size_t budget,
                        const std::function<bool(int, std::span<const std::uint8_t>)>& rebuilt) {
    const recovery::SetJudgement& judged = files.judged;
    if (!judged.usable() || !judged.can_rebuild) return false;
    const recovery::RecoveryLayout& layout = *judged.layout;
    // With 64 MiB and parts of 10 MiB, per_pass is 6, so 8 lost parts take passes of 6 and 2, each
    // reading the sources again. A part larger than the budget makes the division 0, which is
    // raised to 1.
    const std::size_t per_pass =
        std::clamp<std::size_t>(budget / layout.part_size(), 1, judged.lost.size());
    std::vector<std::uint8_t> memory(recovery::Rebuilder::memory_for(layout, per_pass));
    for (std::size_t first = 0; first < judged.lost.size(); first += per_pass) {
        const std::size_t count = std::min(per_pass, judged.lost.size() - first);
        // A failing pass ends the work, but parts handed to `rebuilt` in earlier passes have
        // already gone out.
        if (!rebuild_pass(files, chunk, first, count, memory, rebuilt)) return false;
    }
    return true;
}

}  // namespace textparts::cli
