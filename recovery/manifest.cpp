/*
 * Turns a Manifest into one block of little-endian fields and back. write_manifest and
 * read_manifest walk the same order: magic, version and length, then counts and sizes, set code
 * and name, the file's size, hash and name, one hash per data part, and last a CRC-32 over all
 * bytes before it. A field added, moved or resized in one must change in the other and in
 * manifest_length, which both rely on.
 */
#include "recovery/manifest.hpp"

#include <cstring>

#include "common/digit_alphabet.hpp"
#include "recovery/checksum32.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {

namespace {

// Writes little-endian fields one after another; the caller has made sure they fit.
class FieldWriter {
  public:
    explicit FieldWriter(std::uint8_t* at) : at_(at) {}
    void bytes(const void* from, std::size_t count) {
        std::memcpy(at_, from, count);
        at_ += count;
    }
    // Lowest byte first: number(0x0102, 2) writes 02 01. Bits above `width` bytes are dropped
    // without notice, so the value has to be in range beforehand.
    void number(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) *at_++ = static_cast<std::uint8_t>(value >> (8 * i));
    }

  private:
    std::uint8_t* at_;
};

// Reads fields in the same order; every read is checked against what is left.
class FieldReader {
  public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // The subtraction is unsigned and would wrap if at_ ever passed the end, so no take() may go
    // further than has() or an equal check allows.
    [[nodiscard]] bool has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    // Moves on without checking; the caller must have proved that `count` bytes are left.
    const std::uint8_t* take(std::size_t count) {
        const std::uint8_t* from = bytes_.data() + at_;
        at_ += count;
        return from;
    }
    std::uint64_t number(int width) {
        const std::uint8_t* from = take(static_cast<std::size_t>(width));
        std::uint64_t value = 0;
        // Goes from the last byte down to the first, so 02 01 reads back as 0x0102.
        for (int i = width - 1; i >= 0; --i) value = value << 8 | from[i];
        return value;
    }
    [[nodiscard]] std::size_t at() const { return at_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Backslash, slash and colon have a meaning in Windows paths, and a NUL would end the name early
// wherever it is read as a C string.
bool is_set_name_byte(std::uint8_t c) {
    return c != '\\' && c != '/' && c != ':' && c != '\0';
}

bool counts_fit(const Manifest& manifest, std::size_t length) {
    // P must be what the layout gives for K, R, S and this manifest's length, so that every
    // recovery part of the set reads its parity at the same places.
    const RecoveryShape shape{manifest.data_parts, manifest.recovery_parts, manifest.part_size,
                              manifest.last_part_length, static_cast<std::uint32_t>(length)};
    const auto layout = RecoveryLayout::make(shape);
    // A shape that the layout refuses counts as not fitting, whatever P says.
    return layout && layout->parity_streams() == manifest.parity_streams;
}

}  // namespace

// The names and the 32-byte part hashes are all that varies: a set name of 5, a file name of 10
// and 3 data parts add 5 + 10 + 96 = 111 bytes to the fixed length.
std::size_t manifest_length(std::size_t set_name, std::size_t file_name, int data_parts) {
    return kManifestFixedLength + set_name + file_name + 32 * static_cast<std::size_t>(data_parts);
}

// Returns the bytes written, or 0 with `out` untouched when a value is out of range or the room is
// too small.
std::size_t write_manifest(const Manifest& manifest, std::span<std::uint8_t> out) {
    // The counts are written in one byte each and the set code at a fixed width, so a larger count
    // would be cut and a shorter code would shift or spoil what follows.
    if (manifest.data_parts < 1 || manifest.data_parts > Manifest::kMaxDataParts ||
        manifest.recovery_parts < 1 || manifest.recovery_parts > 255 ||
        manifest.parity_streams < 1 || manifest.parity_streams > 255 ||
        manifest.set_code.size() != kSetCodeLength || manifest.file_name.empty()) {
        return 0;
    }
    const std::size_t length =
        manifest_length(manifest.set_name.size(), manifest.file_name.size(), manifest.data_parts);
    // The only check of room, since FieldWriter makes none; it has to come before the first byte
    // is written.
    if (out.size() < length) return 0;
    FieldWriter writer(out.data());
    writer.bytes(kManifestMagic.data(), kManifestMagic.size());
    writer.number(kManifestVersion, 1);
    writer.number(length, 2);
    writer.number(static_cast<std::uint64_t>(manifest.data_parts), 1);
    writer.number(static_cast<std::uint64_t>(manifest.recovery_parts), 1);
    writer.number(static_cast<std::uint64_t>(manifest.parity_streams), 1);
    writer.number(manifest.part_size, 4);
    writer.number(manifest.last_part_length, 4);
    writer.bytes(manifest.set_code.c_str(), kSetCodeLength);
    writer.number(manifest.set_name.size(), 1);
    writer.bytes(manifest.set_name.c_str(), manifest.set_name.size());
    writer.number(manifest.file_size, 8);
    writer.bytes(manifest.file_sha256.data(), manifest.file_sha256.size());
    writer.number(manifest.file_name.size(), 2);
    writer.bytes(manifest.file_name.c_str(), manifest.file_name.size());
    for (int i = 0; i < manifest.data_parts; ++i) {
        const Sha256& hash = manifest.part_sha256[static_cast<std::size_t>(i)];
        writer.bytes(hash.data(), hash.size());
    }
    // Must stay the last field written: it covers the `length` - 4 bytes that stand before it.
    writer.number(crc32_update(0, out.data(), length - 4), 4);
    return length;
}

std::string_view manifest_fault_words(ManifestFault fault) {
    switch (fault) {
        case ManifestFault::none:
            return "fine";
        case ManifestFault::truncated:
            return "the manifest is cut short";
        case ManifestFault::magic:
            return "no manifest where the recovery part's manifest begins";
        case ManifestFault::version:
            return "the manifest is of a version this tparts doesn't know";
        case ManifestFault::length:
            return "the manifest's length disagrees with its fields";
        case ManifestFault::counts:
            return "the manifest's counts of parts don't fit together";
        case ManifestFault::sizes:
            return "the manifest's part sizes are out of range";
        case ManifestFault::set_code:
            return "the manifest's set code holds a byte no set code has";
        case ManifestFault::set_name:
            return "the manifest's set name can't be a set name";
        case ManifestFault::file_name:
            return "the manifest's file name is empty or too long";
        case ManifestFault::checksum:
            return "the manifest's CRC-32 does not match its bytes";
    }
    return "unknown";
}

// Fields are judged as they are met and the CRC-32 only near the end, so a damaged byte may be
// reported as a fault of the field it hit. On any fault the caller's `manifest` is left as it was.
ManifestReading read_manifest(std::span<const std::uint8_t> bytes, Manifest& manifest) {
    FieldReader reader(bytes);
    constexpr std::size_t kHead = 4 + 1 + 2;
    if (!reader.has(kHead)) return {ManifestFault::truncated, 0};
    if (std::memcmp(reader.take(4), kManifestMagic.data(), 4) != 0)
        return {ManifestFault::magic, 0};
    if (reader.number(1) != kManifestVersion) return {ManifestFault::version, 0};
    const auto length = static_cast<std::size_t>(reader.number(2));
    // The 32 stands for the hash of the one data part there must be at least. This lower bound
    // also covers the reads up to the set name's length, which have no check of their own.
    if (length < kManifestFixedLength + 32 || length > kMaxManifestLength) {
        return {ManifestFault::length, 0};
    }
    if (bytes.size() < length) return {ManifestFault::truncated, 0};
    // From here on nothing is read beyond the manifest's own length.
    const std::span<const std::uint8_t> whole = bytes.first(length);
    // A second reader, so that has() measures against the manifest's own length and not against
    // bytes that follow it.
    FieldReader fields(whole);
    fields.take(kHead);
    Manifest read;
    read.data_parts = static_cast<int>(fields.number(1));
    read.recovery_parts = static_cast<int>(fields.number(1));
    read.parity_streams = static_cast<int>(fields.number(1));
    read.part_size = static_cast<std::uint32_t>(fields.number(4));
    read.last_part_length = static_cast<std::uint32_t>(fields.number(4));
    // Checked before the count is used to work out the length and to index part_sha256.
    if (read.data_parts < 1 || read.data_parts > Manifest::kMaxDataParts) {
        return {ManifestFault::counts, 0};
    }
    if (read.part_size < RecoveryLayout::kMinPartSize ||
        read.part_size > RecoveryLayout::kMaxPartSize || read.last_part_length < 1 ||
        read.last_part_length > read.part_size) {
        return {ManifestFault::sizes, 0};
    }
    const std::uint8_t* code = fields.take(kSetCodeLength);
    for (int i = 0; i < kSetCodeLength; ++i) {
        if (!in_digit_alphabet(code[i])) return {ManifestFault::set_code, 0};
    }
    read.set_code = SetCode(std::string_view(reinterpret_cast<const char*>(code), kSetCodeLength));
    const auto set_name_length = static_cast<std::size_t>(fields.number(1));
    if (set_name_length > Manifest::kMaxSetName) return {ManifestFault::set_name, 0};
    // The rest of the fixed fields and the parts' hashes must fit the length given.
    const std::size_t rest_fixed = 8 + 32 + 2;
    // Covers the set name and the 42 bytes after it, up to the file name's length: a set name of 5
    // needs 47 bytes left. The file name and the part hashes are covered by the comparison of
    // lengths below.
    if (!fields.has(set_name_length + rest_fixed)) return {ManifestFault::length, 0};
    const std::uint8_t* set_name = fields.take(set_name_length);
    for (std::size_t i = 0; i < set_name_length; ++i) {
        if (!is_set_name_byte(set_name[i])) return {ManifestFault::set_name, 0};
    }
    read.set_name = FixedString<Manifest::kMaxSetName>(
        std::string_view(reinterpret_cast<const char*>(set_name), set_name_length));
    read.file_size = fields.number(8);
    std::memcpy(read.file_sha256.data(), fields.take(32), 32);
    const auto file_name_length = static_cast<std::size_t>(fields.number(2));
    if (file_name_length == 0 || file_name_length > Manifest::kMaxFileName) {
        return {ManifestFault::file_name, 0};
    }
    // The lengths must be equal, not merely leave enough room: this proves the remaining reads
    // stay inside `whole` and that the CRC-32 is its last four bytes.
    if (manifest_length(set_name_length, file_name_length, read.data_parts) != length) {
        return {ManifestFault::length, 0};
    }
    const std::uint8_t* file_name = fields.take(file_name_length);
    read.file_name = FixedString<Manifest::kMaxFileName>(
        std::string_view(reinterpret_cast<const char*>(file_name), file_name_length));
    for (int i = 0; i < read.data_parts; ++i) {
        std::memcpy(read.part_sha256[static_cast<std::size_t>(i)].data(), fields.take(32), 32);
    }
    const auto crc = static_cast<std::uint32_t>(fields.number(4));
    if (crc != crc32_update(0, whole.data(), length - 4)) return {ManifestFault::checksum, 0};
    // Comes after the CRC-32, so a disagreement here is not put down to damaged bytes. It is the
    // first look at the recovery part and parity stream counts.
    if (!counts_fit(read, length)) return {ManifestFault::counts, 0};
    manifest = read;
    return {ManifestFault::none, length};
}

}  // namespace textparts::recovery
