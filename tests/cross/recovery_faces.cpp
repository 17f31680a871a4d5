// The recovery parts of a few fixed sets, made and rebuilt by this face's build of the
// recovery code and its ISA-L (Linux: the system's, with its vector paths; Windows and the
// page: the portable sources), so that the faces can be held to one another.
//   recovery_faces write DIR   writes DIR/setN_rMM.txt, the recovery parts of set N
//   recovery_faces check DIR   requires DIR's recovery parts byte for byte this face's, then
//                              rebuilds lost data parts from them, up to the stated
//                              guarantee, and requires one lost part more to be refused
// Exit status 0 when all holds, 1 on a difference (each named on standard error), 2 on usage.
// No GoogleTest, so that it builds for the page's toolchain as for the others.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/manifest.hpp"
#include "recovery/rebuilder.hpp"
#include "recovery/rebuilder_parity.hpp"
#include "recovery/recovery_encoder.hpp"
#include "recovery/recovery_layout.hpp"
#include "recovery/recovery_part_text.hpp"
#include "testdata/split_mix.hpp"
#include "tests/support/string_sink.hpp"

namespace {

using namespace textparts;
using namespace textparts::recovery;

// Each data part but the last is `part_size` characters long, and a character is one byte. In the
// shapes below the last part runs from 1 up to `part_size`.
struct Shape {
    int data_parts;
    int recovery_parts;
    std::uint32_t part_size;
    std::uint32_t last_part_length;
};

// Small and large codewords, one parity stream and many, parts shorter and longer than the
// vector paths' blocks, and a last part of one character.
constexpr Shape kShapes[] = {
    {5, 2, 2000, 1999}, {5, 4, 2400, 600},   {3, 7, 2000, 2000},
    {1, 3, 800, 17},    {100, 10, 12000, 1}, {40, 60, 3001, 2999},
};

// What one set needs on both sides: the data part bodies to encode and later compare against, the
// manifest already in its written form, and the layout that encoder, writers and rebuilder share.
struct FixedSet {
    std::vector<std::string> parts;
    std::vector<std::uint8_t> manifest;
    RecoveryLayout layout;
};

// Counts over all sets and is not reset between them, since it decides the exit status.
int failures = 0;
int rebuilds = 0;  // rebuilds compared, for the summary

// Only reports and counts. The caller chooses whether to go on, so one run can name several
// differences.
void fail(std::size_t set, const std::string& what) {
    (void)std::fprintf(stderr, "recovery_faces: set %zu: %s\n", set, what.c_str());
    ++failures;
}

const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Characters a part body holds (packed text and pair symbols), the same on every face.
std::string part_characters(std::size_t count, testdata::SplitMix64& random) {
    // Sizes of three byte ranges, laid end to end as 0 to 155. Values 0-77 become 0x30-0x7D,
    // 78-140 become 0xA1-0xDF, and 141-155 become 0x21-0x2F; 80, for one, gives 0xA1 + 2 = 0xA3.
    constexpr std::size_t kDigits = 0x4E, kHigh = 0x3F, kPairs = 0x0F;
    std::string text(count, '\0');
    for (char& c : text) {
        const std::size_t v = random.below(kDigits + kHigh + kPairs);
        const std::size_t byte = v < kDigits           ? 0x30 + v
                                 : v < kDigits + kHigh ? 0xA1 + (v - kDigits)
                                                       : 0x21 + (v - kDigits - kHigh);
        c = static_cast<char>(byte);
    }
    return text;
}

// The seed depends on the index alone, so a set comes out the same in each run. The order of the
// draws matters as well: part characters first, then the file digest, then the part digests.
// Changing it changes the sets, and files written earlier would no longer match. Returns null
// after reporting a fault.
std::unique_ptr<FixedSet> make_set(std::size_t index) {
    const Shape& shape = kShapes[index];
    testdata::SplitMix64 random(0x7E57'0000 + index);
    auto set = std::make_unique<FixedSet>();
    for (int i = 0; i < shape.data_parts; ++i) {
        set->parts.push_back(part_characters(
            i == shape.data_parts - 1 ? shape.last_part_length : shape.part_size, random));
    }
    auto manifest = std::make_unique<Manifest>();
    manifest->data_parts = shape.data_parts;
    manifest->recovery_parts = shape.recovery_parts;
    manifest->part_size = shape.part_size;
    manifest->last_part_length = shape.last_part_length;
    manifest->set_code = SetCode("W1n!");
    manifest->set_name = FixedString<Manifest::kMaxSetName>("faces_bin");
    manifest->file_size = 987654;
    manifest->file_name = FixedString<Manifest::kMaxFileName>("faces.bin");
    // The digests are random filler, not computed from the parts, so a rebuilt part has to be
    // compared with the original text and not with these.
    for (auto& b : manifest->file_sha256) b = random.byte();
    for (int i = 0; i < shape.data_parts; ++i) {
        for (auto& b : manifest->part_sha256[static_cast<std::size_t>(i)]) b = random.byte();
    }
    // The layout needs the manifest's length, while the manifest records the layout's count of
    // parity streams. The length follows from the two name sizes and the part count, so it is
    // worked out first, then the layout, and the manifest is written last.
    const std::size_t length =
        manifest_length(manifest->set_name.size(), manifest->file_name.size(), shape.data_parts);
    const RecoveryShape recovery_shape{shape.data_parts, shape.recovery_parts, shape.part_size,
                                       shape.last_part_length, static_cast<std::uint32_t>(length)};
    const auto layout = RecoveryLayout::make(recovery_shape);
    if (!layout) {
        fail(index, std::string(layout_fault_words(RecoveryLayout::check(recovery_shape))));
        return nullptr;
    }
    set->layout = *layout;
    manifest->parity_streams = layout->parity_streams();
    set->manifest.resize(length);
    if (write_manifest(*manifest, set->manifest) != length) {
        fail(index, "its manifest can't be written");
        return nullptr;
    }
    return set;
}

using test::StringSink;
// This face's recovery parts of the set, its data parts taken in pieces of 1000 bytes.
std::vector<std::string> recovery_parts(const FixedSet& set) {
    constexpr std::size_t kPiece = 1000;
    const RecoveryLayout& layout = set.layout;
    // Declared ahead of the encoder that is given it, so it is destroyed after it. The encoder
    // covers all parity streams, from 0, in a single pass over the data.
    std::vector<std::uint8_t> parity(RecoveryEncoder::memory_for(layout, layout.parity_streams()));
    auto encoder = std::make_unique<RecoveryEncoder>(layout, 0, layout.parity_streams(), parity);
    for (const std::string& part : set.parts) {
        // A part of 2400 goes in as 1000, 1000 and 400. Pieces carry no part borders, so
        // end_part() has to mark each one.
        for (std::size_t at = 0; at < part.size(); at += kPiece) {
            const std::size_t n = std::min(kPiece, part.size() - at);
            encoder->take(bytes_of(part) + at, bytes_of(part) + at + n);
        }
        encoder->end_part();
    }
    // An empty list stands for failure. It can't be mistaken for a result, as each shape has at
    // least two recovery parts.
    if (encoder->finish() != RecoveryEncoder::Fault::none) return {};
    std::vector<std::string> texts;
    auto out = std::make_unique<OutBuffer>();
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        std::string text;
        StringSink sink(text);
        RecoveryPartWriter<StringSink> writer(*out, sink, layout, r, set.manifest);
        // The part's stretch of the parity streams laid end to end.
        std::uint64_t at = layout.parity_offset(r);
        std::uint64_t left = layout.parity_length(r);
        while (left > 0) {
            // A stretch may cross from one stream into the next, so each piece also stops at the
            // stream's end. With a part size of 2400, `at` 2300 and 500 left, the first round
            // takes 100 bytes from stream 0 at 2300 and the second 400 from stream 1 at 0.
            const auto stream = static_cast<int>(at / layout.part_size());
            const auto within = static_cast<std::size_t>(at % layout.part_size());
            const std::size_t n = std::min<std::size_t>(
                {kPiece, static_cast<std::size_t>(left), layout.part_size() - within});
            writer.take_parity(encoder->stream(stream).data() + within, n);
            at += n;
            left -= n;
        }
        if (!writer.finish()) return {};
        // The text is moved out only after finish() has succeeded, since the sink was built on
        // this string.
        texts.push_back(std::move(text));
    }
    return texts;
}

// Writing and checking both get their names here, so they meet on the same files: set 0, part 3 is
// DIR/set0_r03.txt.
std::string part_path(const std::string& dir, std::size_t set, int part) {
    return dir + "/set" + std::to_string(set) + "_r" + (part < 10 ? "0" : "") +
           std::to_string(part) + ".txt";
}

bool write_file(const std::string& path, const std::string& text) {
    // Binary mode, as the parts are compared byte for byte and text mode on Windows would alter
    // line ends.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and the close counts too: buffered bytes may
    // fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

bool read_file(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    text.clear();
    std::vector<char> block(1 << 16);
    std::size_t got = 0;
    // A count of 0 means either the end or an error; ferror() tells them apart and must be asked
    // before the file is closed.
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
        text.append(block.data(), got);
    const bool fine = std::ferror(file) == 0;
    return std::fclose(file) == 0 && fine;
}

// Rebuilds `lost` from the set's other data parts and the intact ones of `recovery`, in
// pieces of 777 bytes; names what went wrong. `expect_refusal`: the loss is one past the
// guarantee, and the rebuilder must say so before reading a byte.
void rebuild(std::size_t index, const FixedSet& set, const std::vector<std::string>& recovery,
             const std::vector<int>& lost, const std::vector<bool>& intact, bool expect_refusal) {
    // Not the encoder's 1000, so the borders between pieces fall at other places in the parts.
    constexpr std::size_t kPiece = 777;
    const RecoveryLayout& layout = set.layout;
    const std::string pattern = std::to_string(lost.size()) + " data parts lost from " +
                                std::to_string(lost.front()) + ", " +
                                std::to_string(std::count(intact.begin(), intact.end(), true)) +
                                " recovery parts intact";
    std::vector<std::uint8_t> memory(Rebuilder::memory_for(layout, lost.size()));
    // vector<bool> packs its flags into bits and can't be viewed as a span of bool, so they are
    // copied to a plain array. That array and `memory` are declared before the rebuilder and so
    // outlive it.
    std::unique_ptr<bool[]> flags(new bool[intact.size()]);
    std::copy(intact.begin(), intact.end(), flags.get());
    auto rebuilder = std::make_unique<Rebuilder>(
        layout, lost, std::span<const bool>(flags.get(), intact.size()), memory);
    if (expect_refusal) {
        if (rebuilder->can_rebuild()) fail(index, pattern + ": rebuilds past the guarantee");
        return;
    }
    // Asked before any source is fed; the rest of the function relies on a loss that can be
    // rebuilt.
    if (!rebuilder->can_rebuild()) {
        fail(index, pattern + ": refused within the guarantee");
        return;
    }
    for (int i = 0; i < layout.data_parts(); ++i) {
        // Lost parts are never shown to the rebuilder, so their bytes can come only from the other
        // sources.
        if (std::find(lost.begin(), lost.end(), i) != lost.end()) continue;
        const std::string& part = set.parts[static_cast<std::size_t>(i)];
        // Each source is bracketed by a begin call that names it and end_source(); the pieces
        // between carry no part number.
        rebuilder->begin_data(i);
        for (std::size_t at = 0; at < part.size(); at += kPiece) {
            const std::size_t n = std::min(kPiece, part.size() - at);
            rebuilder->take(bytes_of(part) + at, bytes_of(part) + at + n);
        }
        rebuilder->end_source();
    }
    RebuilderParity parity(*rebuilder);
    for (int r = 0; r < layout.recovery_parts(); ++r) {
        if (!intact[static_cast<std::size_t>(r)]) continue;
        rebuilder->begin_recovery(r);
        // Each recovery part gets a fresh reader, while the one parity object over the rebuilder
        // serves them all. begin_recovery() has to come first, to say which part the parity
        // belongs to.
        auto reader = std::make_unique<RecoveryPartReader>(&parity);
        const std::string& text = recovery[static_cast<std::size_t>(r)];
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::size_t n = std::min(kPiece, text.size() - at);
            reader->take(bytes_of(text) + at, bytes_of(text) + at + n);
        }
        // The part must also state the index it was listed under, or its parity would be credited
        // to the wrong recovery part.
        if (reader->finish() != RecoveryPartReader::Fault::none || reader->index() != r) {
            fail(index, "recovery part " + std::to_string(r) + " does not read");
            return;
        }
        rebuilder->end_source();
    }
    if (!rebuilder->complete()) {
        fail(index, pattern + ": a source came short");
        return;
    }
    ++rebuilds;
    for (std::size_t t = 0; t < lost.size(); ++t) {
        // Indexed by position in `lost`, not by part number: with parts 1 and 4 lost, rebuilt(1)
        // is part 4. The comparison covers length as well, so a short last part must come back at
        // its own length.
        const auto bytes = rebuilder->rebuilt(t);
        const std::string& original = set.parts[static_cast<std::size_t>(lost[t])];
        if (std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
            original) {
            fail(index, pattern + ": data part " + std::to_string(lost[t]) + " rebuilt wrong");
        }
    }
}

// `count` data parts from `first`, `step` apart, wrapping round.
std::vector<int> spread(const FixedSet& set, int first, int count, int step) {
    const int k = set.layout.data_parts();
    std::vector<int> lost;
    lost.reserve(static_cast<std::size_t>(count));
    // With 5 data parts, first 1, count 2 and step 3 this gives 1 and 4. Wrapping may hit a part
    // twice: with 3 data parts and step 3, each pick is the same one.
    for (int i = 0; i < count; ++i) lost.push_back((first + i * step) % k);
    std::sort(lost.begin(), lost.end());
    // Repeats are dropped, so the list can be shorter than `count`; a caller that needs the exact
    // number has to check.
    lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
    return lost;
}

void check_rebuilds(std::size_t index, const FixedSet& set,
                    const std::vector<std::string>& recovery) {
    const int k = set.layout.data_parts();
    const int r = set.layout.recovery_parts();
    // All recovery parts intact, then the first or the last of them lost too.
    std::vector<std::vector<bool>> intacts{std::vector<bool>(static_cast<std::size_t>(r), true)};
    // The front entry stays all true, so each copy of it starts with nothing lost. With a single
    // recovery part, either change would leave none intact.
    if (r > 1) {
        intacts.push_back(intacts.front());
        intacts.back().front() = false;
        intacts.push_back(intacts.front());
        intacts.back().back() = false;
    }
    for (const std::vector<bool>& intact : intacts) {
        // No more parts can be lost than the set has, hence the cap at `k`.
        const int guarantee = std::min(
            k,
            set.layout.guarantee(static_cast<int>(std::count(intact.begin(), intact.end(), true))));
        // Nothing may be lost here, and rebuild() needs a non-empty list because it names the
        // first lost part.
        if (guarantee == 0) continue;
        for (const auto& [first, step] :
             {std::pair{0, 1}, std::pair{k - guarantee, 1}, std::pair{1, 3}}) {
            const std::vector<int> lost = spread(set, first, guarantee, step);
            // Fewer parts than the guarantee means the steps met the same part twice; that pattern
            // no longer tests the limit and is skipped.
            if (static_cast<int>(lost.size()) == guarantee)
                rebuild(index, set, recovery, lost, intact, false);
        }
        // The refusal is tried only with all recovery parts intact, and only if there is a further
        // data part to lose. A step of 1 from part 0 can't repeat within `k`, so exactly one part
        // too many is lost.
        if (guarantee < k && std::all_of(intact.begin(), intact.end(), [](bool b) { return b; })) {
            rebuild(index, set, recovery, spread(set, 0, guarantee + 1, 1), intact, true);
        }
    }
}

int run(std::string_view command, const std::string& dir) {
    for (std::size_t index = 0; index < std::size(kShapes); ++index) {
        const auto set = make_set(index);
        // make_set() has already reported the reason, and the other sets are still tried.
        if (!set) continue;
        const std::vector<std::string> own = recovery_parts(*set);
        if (own.empty()) {
            fail(index, "the encoder refused its own data parts");
            continue;
        }
        if (command == "write") {
            for (std::size_t r = 0; r < own.size(); ++r) {
                if (!write_file(part_path(dir, index, static_cast<int>(r)), own[r])) {
                    fail(index, "can't write " + part_path(dir, index, static_cast<int>(r)));
                }
            }
            continue;
        }
        // The rebuild below works from the parts read from DIR, not from this run's own. A part
        // that differs is reported and still used; only an unreadable one keeps the set from being
        // rebuilt.
        std::vector<std::string> theirs(own.size());
        bool all_read = true;
        for (std::size_t r = 0; r < own.size(); ++r) {
            const std::string path = part_path(dir, index, static_cast<int>(r));
            if (!read_file(path, theirs[r])) {
                fail(index, "can't read " + path);
                all_read = false;
            } else if (theirs[r] != own[r]) {
                fail(index, path + " differs from this face's recovery part " + std::to_string(r));
            }
        }
        if (all_read) check_rebuilds(index, *set, theirs);
        std::printf("set %zu: %d data parts, %d recovery parts, rebuilds up to %d; %d rebuilt\n",
                    index, set->layout.data_parts(), set->layout.recovery_parts(),
                    set->layout.guarantee(set->layout.recovery_parts()), rebuilds);
        // The count is per set, so it starts again after each summary line.
        rebuilds = 0;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // The size is tested first, so args[0] is read only when it exists. After this run() can take
    // any command but "write" to be "check".
    if (args.size() != 2 || (args[0] != "write" && args[0] != "check")) {
        (void)std::fputs("usage: recovery_faces write|check DIR\n", stderr);
        return 2;
    }
    return run(args[0], std::string(args[1]));
}
