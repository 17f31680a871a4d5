#pragma once

// What every face decides alike about a compressed set: a set whose data is the gzip stream
// (RFC 1952) of a file rather than the file, named as the back end would name FILE.gz, so
// that any reader joins it into a .gz that gunzip opens. Arithmetic and names only: the
// stream itself comes from compress/, which sits above this layer.
//
// How a split makes one, compressing every byte once:
// - The input is deflated as it is read, and the stream goes to a place that holds it (tparts:
//   its spool; the page: the writer's buffers gathered into a Blob), and through the
//   encoder's driver into a SetCountPass on the way. The stream is then the file the set is
//   split from, with the split as it is today.
// - The shrink check watches the writer's totals. At kShrinkProbeBytes of input (the piece
//   cut there, so that every face decides at the same byte) the writer ends its block
//   (GzipWriter::end_block, with or without `always`, so that the stream is the same), and a
//   stream that is not then 5% shorter than the input stops the compression: the stream is dropped
//   and the input split as it is, read again from its start, or, from standard input, the probe's
//   bytes from a buffer of that size kept for it. So input that does not compress costs one probe,
//   not a whole deflate.
// - When the input has ended, shrinks_enough() on the totals decides exactly. Where the
//   probe passed and the whole falls short, the plain split reads the file again, or
//   inflates the held stream back (standard input): still nothing deflated twice.
// - The count is whole when the stream is, so the fit and the automatic size are known
//   before part 00 is written.
// - `always` skips the check: the set is compressed whatever the saving.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sets/file_names.hpp"

namespace textparts {

// The extension the set name stands for, and what it ends in: report.txt gives the set
// report.txt_gz, which the back end joins into report.txt.gz.
inline constexpr std::string_view kCompressedExtension = ".gz";
inline constexpr std::string_view kCompressedSetNameEnd = "_gz";

// The set name of `base_name` compressed: the set name of `base_name` + ".gz", through the
// one set-name rule, so it always ends in "_gz" (an extension that short survives any cut).
CutSetName compressed_set_name(std::string_view base_name);

// Whether a set of this name may be a compressed one; a reader also finds a gzip stream in
// its data before it takes it for one.
bool is_compressed_set_name(std::string_view set_name);

// Whether a set is inflated as it is joined: its name may be a compressed set's and its data
// begins as a gzip member (1F 8B). `first` holds the data's first bytes; a .gz split the
// plain way is the same set.
bool is_compressed_set(std::string_view set_name, const std::uint8_t* first, std::size_t size);

// The name of the file inside a compressed set whose gzip header names none (or one the
// file-name check refuses): the set name without its "_gz", report.txt for report.txt_gz.
std::string_view name_inside(std::string_view compressed_set_name);

// A compressed set is made only when its stream is at least 5% shorter than the input.
inline constexpr std::uint64_t kLeastSavingPercent = 5;
bool shrinks_enough(std::uint64_t original, std::uint64_t compressed);

// The input a split compresses before it decides whether going on is worth it: little, since
// deflating it is all that input which does not compress costs beyond a plain split (about
// 6 ms at level 6), and enough to judge, the block ended there.
inline constexpr std::uint64_t kShrinkProbeBytes = std::uint64_t{1} << 18;

enum class ShrinkVerdict : std::uint8_t {
    going_on,    // compress on: before the probe, or the probe shrank
    give_up,     // split the input as it is
    compressed,  // at the end: the whole shrank enough
};

// The decisions of one split, fed the writer's totals.
class ShrinkCheck {
  public:
    explicit ShrinkCheck(bool always) : always_(always) {}

    // How much of a piece of `piece` bytes to give the writer now, after `taken` bytes, so
    // that the probe falls exactly at kShrinkProbeBytes (also with `always`, since the
    // writer's block ends there).
    [[nodiscard]] std::uint64_t next_piece(std::uint64_t taken, std::uint64_t piece) const;
    // Whether the writer's block is to end now: `taken` is at the probe.
    [[nodiscard]] static bool at_probe(std::uint64_t taken) { return taken == kShrinkProbeBytes; }
    // After each piece (and the block ended at the probe): the verdict at the probe, once,
    // when `taken` reaches it.
    ShrinkVerdict after_piece(std::uint64_t taken, std::uint64_t stream_so_far);
    // After the input ended and the stream is whole.
    [[nodiscard]] ShrinkVerdict at_end(std::uint64_t original, std::uint64_t compressed) const;

  private:
    bool always_;
    bool probed_ = false;
};

}  // namespace textparts
