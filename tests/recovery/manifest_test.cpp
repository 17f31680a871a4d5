/*
 * Tests that a manifest reads back as it was written and that damage is refused with the fault
 * that fits it. make_set supplies a good manifest; the tests cut it, or change it at fixed
 * offsets, and hand the bytes to read_manifest. Its last four bytes are a CRC over everything
 * before them, so a changed field has to be sealed again before its own check can answer. The
 * offsets depend on the order of the fields and on the length of the set name, and have to move
 * with them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "recovery/checksum32.hpp"
#include "recovery/manifest.hpp"
#include "recovery_sets.hpp"

namespace textparts::recovery::testing {
namespace {

// Where the fields stand in the manifest make_set writes (set name and file name of 11 bytes).
constexpr std::size_t kPartsAt = 7;                    // K, R, P
// Sizes take four bytes each, so the next field starts at 14.
constexpr std::size_t kSizeAt = 10;                    // S
constexpr std::size_t kLastAt = 14;                    // the last part's length
constexpr std::size_t kCodeAt = 18;                    // the set code
// The length is one byte and the name starts at 23. After 11 bytes of name the file's size starts
// at 34, which is kSetNameAt + 12.
constexpr std::size_t kSetNameAt = 22;                 // the set name's length, then the name
// From 23 on stand the 11 bytes of the set name, eight for the file's size and 32 for the file's
// SHA-256, which makes 74. This length takes two bytes, the low one first.
constexpr std::size_t kFileNameAt = 23 + 11 + 8 + 32;  // the file name's length

// Lowest byte first, as the manifest stores its numbers: 5001 is 0x1389 and is written as 89 13 00
// 00. There must be four bytes from at onwards.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Needs at least four bytes. The CRC goes at the end of the buffer as it is now, so a change that
// made it longer is covered too.
void seal(std::vector<std::uint8_t>& bytes) {
    put32(bytes, bytes.size() - 4, crc32_update(0, bytes.data(), bytes.size() - 4));
}

TEST(Manifest, ReadsBackWhatWasWritten) {
    // This manifest has 315 bytes: 76 up to the file name, 11 for the name, 7 * 32 for the parts'
    // hashes and 4 for the CRC.
    const MadeSet set = make_set(7, 3, 5000, 1234, 2);
    std::vector<std::uint8_t> bytes = set.manifest_bytes;
    bytes.push_back(0x55);  // what follows it in a recovery part is not its business
    Manifest read;
    const ManifestReading reading = read_manifest(bytes, read);
    ASSERT_EQ(reading.fault, ManifestFault::none);
    // The length leaves out the added byte; it tells a caller where the parity behind the manifest
    // begins.
    EXPECT_EQ(reading.length, set.manifest_bytes.size());
    EXPECT_EQ(read.data_parts, 7);
    EXPECT_EQ(read.recovery_parts, 3);
    EXPECT_EQ(read.parity_streams, set.layout.parity_streams());
    EXPECT_EQ(read.part_size, 5000U);
    EXPECT_EQ(read.last_part_length, 1234U);
    EXPECT_EQ(read.set_code.view(), "0000");
    EXPECT_EQ(read.set_name.view(), "my note_txt");
    EXPECT_EQ(read.file_name.view(), "my note.txt");
    EXPECT_EQ(read.file_size, 12345U);
    EXPECT_EQ(read.file_sha256, set.manifest.file_sha256);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(read.part_sha256[i], set.manifest.part_sha256[i]);
}

TEST(Manifest, EveryCutIsRefusedWithoutReadingPastIt) {
    const MadeSet set = make_set(7, 3, 5000, 1234, 2);
    // Runs from nothing at all to one byte short. A cut inside the magic counts as truncated too,
    // not as a wrong magic.
    for (std::size_t length = 0; length < set.manifest_bytes.size(); ++length) {
        // A copy of exactly that length, so that a read past it would show under ASan.
        const std::vector<std::uint8_t> cut(
            set.manifest_bytes.begin(),
            set.manifest_bytes.begin() + static_cast<std::ptrdiff_t>(length));
        Manifest read;
        EXPECT_EQ(read_manifest(cut, read).fault, ManifestFault::truncated) << length;
    }
}

// One way to spoil a good manifest and the fault it has to give. change may resize the buffer as
// well as alter bytes.
struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    bool reseal;  // the CRC made right again, so that the field's own check is reached
    ManifestFault fault;
};

TEST(Manifest, DamageIsRefusedByItsKind) {
    const MadeSet set = make_set(7, 3, 5000, 1234, 2);
    // Some rows break the agreement between fields, not a limit: 8 data parts call for 32 bytes
    // more than the stated length, and P has to be the number of streams that the rest of the
    // shape yields.
    const std::vector<Damage> table{
        {"magic", [](auto& b) { b[0] = 'X'; }, true, ManifestFault::magic},
        {"version", [](auto& b) { b[4] = 2; }, true, ManifestFault::version},
        {"length too small",
         [](auto& b) {
             // A manifest of 10 bytes would end before its part size.
             b[5] = 10;
             b[6] = 0;
         },
         true, ManifestFault::length},
        {"length too large",
         [](auto& b) {
             // 0xFFFF is 65535, far more than the 315 bytes at hand, yet the answer is length and
             // not truncated.
             b[5] = 0xFF;
             b[6] = 0xFF;
         },
         true, ManifestFault::length},
        {"length one more",
         [](auto& b) {
             // The stated length and the buffer both grow from 315 to 316 bytes, so they agree
             // with each other; only the fields, which still add up to 315, give the change away.
             b[5] = static_cast<std::uint8_t>(b[5] + 1);
             b.push_back(0);
         },
         true, ManifestFault::length},
        {"no data parts", [](auto& b) { b[kPartsAt] = 0; }, true, ManifestFault::counts},
        {"101 data parts", [](auto& b) { b[kPartsAt] = 101; }, true, ManifestFault::counts},
        {"8 data parts, 7 hashes", [](auto& b) { b[kPartsAt] = 8; }, true, ManifestFault::length},
        {"no recovery parts", [](auto& b) { b[kPartsAt + 1] = 0; }, true, ManifestFault::counts},
        {"a stream more", [](auto& b) { ++b[kPartsAt + 2]; }, true, ManifestFault::counts},
        {"part size 48", [](auto& b) { put32(b, kSizeAt, 48); }, true, ManifestFault::sizes},
        {"part size too large", [](auto& b) { put32(b, kSizeAt, 500000001); }, true,
         ManifestFault::sizes},
        {"last part empty", [](auto& b) { put32(b, kLastAt, 0); }, true, ManifestFault::sizes},
        {"last part too long", [](auto& b) { put32(b, kLastAt, 5001); }, true,
         ManifestFault::sizes},
        {"set code space", [](auto& b) { b[kCodeAt + 2] = ' '; }, true, ManifestFault::set_code},
        {"set code 0xD9", [](auto& b) { b[kCodeAt] = 0xD9; }, true, ManifestFault::set_code},
        {"set name 40", [](auto& b) { b[kSetNameAt] = 40; }, true, ManifestFault::set_name},
        {"set name slash", [](auto& b) { b[kSetNameAt + 3] = '/'; }, true, ManifestFault::set_name},
        {"set name NUL", [](auto& b) { b[kSetNameAt + 1] = 0; }, true, ManifestFault::set_name},
        {"file name empty",
         [](auto& b) {
             b[kFileNameAt] = 0;
             b[kFileNameAt + 1] = 0;
         },
         true, ManifestFault::file_name},
        {"file name 1025",
         [](auto& b) {
             // Low byte first: 1 + 4 * 256 = 1025.
             b[kFileNameAt] = 1;
             b[kFileNameAt + 1] = 4;
         },
         true, ManifestFault::file_name},
        {"a part's hash", [](auto& b) { b[b.size() - 40] ^= 1; }, false, ManifestFault::checksum},
        {"the file's size", [](auto& b) { b[kSetNameAt + 12] ^= 0x80; }, false,
         ManifestFault::checksum},
        {"the CRC", [](auto& b) { b.back() ^= 1; }, false, ManifestFault::checksum},
    };
    for (const Damage& damage : table) {
        std::vector<std::uint8_t> bytes = set.manifest_bytes;
        damage.change(bytes);
        // Has to follow the change, as the CRC covers the changed bytes. The rows that expect
        // checksum leave the old CRC in place.
        if (damage.reseal) seal(bytes);
        Manifest read;
        // No accepted manifest has -1 data parts, so finding it afterwards shows that the reader
        // didn't store the refused count.
        read.data_parts = -1;
        EXPECT_EQ(read_manifest(bytes, read).fault, damage.fault) << damage.what;
        EXPECT_EQ(read.data_parts, -1) << damage.what << ": a refused manifest is not kept";
    }
}

TEST(Manifest, WriterRefusesWhatTheReaderWould) {
    MadeSet set = make_set(2, 2, 5000, 12, 4);
    // The largest size a manifest may have, so that the first two refusals come from the fields
    // and not from want of room. A return of 0 stands for a refusal.
    std::vector<std::uint8_t> out(kMaxManifestLength);
    Manifest no_name = set.manifest;
    no_name.file_name = FixedString<Manifest::kMaxFileName>();
    EXPECT_EQ(write_manifest(no_name, out), 0U);
    Manifest short_code = set.manifest;
    short_code.set_code = SetCode("00");
    EXPECT_EQ(write_manifest(short_code, out), 0U);
    // One byte less than this manifest takes, with fields that are in order.
    std::vector<std::uint8_t> small(set.manifest_bytes.size() - 1);
    EXPECT_EQ(write_manifest(set.manifest, small), 0U);
}

}  // namespace
}  // namespace textparts::recovery::testing
