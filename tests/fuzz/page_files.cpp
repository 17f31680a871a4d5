/*
 * Plays the page's part for a native build of the web module: reads come from files held in
 * memory, and writes are kept as outputs. One state object serves the imports. reset fills it for
 * a job, tp_source_open picks a file, tp_source_read gives it out piece by piece, and tp_sink_open
 * starts an output that tp_sink_write then adds to. Reading with no file open, or writing before
 * an output is opened, fails a TEXTPARTS_REQUIRE.
 */
#include "tests/fuzz/page_files.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/chunk.hpp"
#include "tests/fuzz/require.hpp"
#include "web/page_io.hpp"

namespace textparts::fuzz {

void PageFiles::reset(std::vector<PageFile> files, std::size_t slice_size) {
    held = std::move(files);
    slice = slice_size;
    opened.clear();
    outputs.clear();
    // open points into the old list of files, which is gone by now, so it must not survive into
    // the next job.
    open = nullptr;
    read_at = 0;
}

PageFiles& page_files() {
    static PageFiles files;
    return files;
}

}  // namespace textparts::fuzz

using textparts::fuzz::page_files;
using textparts::fuzz::PageFile;
using textparts::fuzz::PageFiles;

namespace {

std::string_view name_of(const char* name, std::size_t length) {
    TEXTPARTS_REQUIRE(name != nullptr || length == 0, "a name without its bytes");
    return {name, length};
}

}  // namespace

extern "C" {

bool tp_source_open(const char* name, std::size_t length) {
    PageFiles& files = page_files();
    const std::string_view wanted = name_of(name, length);
    // Noted before the search, so a name that is not held is on record too.
    files.opened.emplace_back(wanted);
    const auto found = std::find_if(files.held.begin(), files.held.end(),
                                    [&](const PageFile& file) { return file.name == wanted; });
    // A failed open also drops the file that was open before, so a read after it is caught.
    files.open = found == files.held.end() ? nullptr : &*found;
    files.read_at = 0;
    return files.open != nullptr;
}

// Fills the slice the module hands over: ASan sees a write past its end.
std::int32_t tp_source_read(std::uint8_t* into, std::int32_t capacity) {
    PageFiles& files = page_files();
    TEXTPARTS_REQUIRE(files.open != nullptr, "a read with no file open");
    TEXTPARTS_REQUIRE(capacity > 0, "a read into no room");
    // At the file's end this comes to 0, and 0 is what the read returns. With 10 bytes, a capacity
    // of 8 and a slice of 5, the reads give 5, 5 and 0.
    std::size_t length =
        std::min(static_cast<std::size_t>(capacity), files.open->bytes.size() - files.read_at);
    if (files.slice > 0) length = std::min(length, files.slice);
    const auto* from = reinterpret_cast<const std::uint8_t*>(files.open->bytes.data());
    std::copy_n(from + files.read_at, length, into);
    files.read_at += length;
    return static_cast<std::int32_t>(length);
}

void tp_source_expect(const char* name, std::size_t length) {
    (void)name_of(name, length);
}

void tp_sink_open(std::int32_t index, const char* name, std::size_t length) {
    page_files().outputs.push_back({index, std::string(name_of(name, length)), {}});
}

// Keeps the bytes the module hands over: ASan sees a read past their end.
void tp_sink_write(const std::uint8_t* bytes, std::int32_t length) {
    PageFiles& files = page_files();
    TEXTPARTS_REQUIRE(!files.outputs.empty(), "bytes written before an output file opened");
    TEXTPARTS_REQUIRE(length > 0 && length <= textparts::kChunkSize,
                      "a write of no bytes or of more than a buffer holds");
    files.outputs.back().bytes.append(reinterpret_cast<const char*>(bytes),
                                      static_cast<std::size_t>(length));
}

// The set's bytes for the page's hash: only their bounds matter here.
void tp_sink_set_bytes(const std::uint8_t* bytes, std::int32_t length) {
    TEXTPARTS_REQUIRE(length > 0 && length <= textparts::kChunkSize,
                      "set bytes of no bytes or of more than a buffer holds");
    (void)bytes;
}

// Held output is never behind here: nothing to wait for.
void tp_sink_wait() {}

}  // extern "C"
