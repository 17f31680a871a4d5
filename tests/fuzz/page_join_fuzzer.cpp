// The page's join (tp_join, web/join_api.cpp) built natively on the stand-in imports of
// page_files.cpp, which hold the fuzz input's parts as the files the page was given. It
// must never crash or reach past a buffer, answer only what it may, and when it calls the
// set sound, have written exactly the bytes a plain reading of the same parts decodes to.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/fuzz/page_files.hpp"
#include "tests/fuzz/reference_channel.hpp"
#include "tests/fuzz/reference_decode.hpp"
#include "tests/fuzz/reference_parts.hpp"
#include "tests/fuzz/require.hpp"
#include "web/page_answer.hpp"

extern "C" {
std::int32_t tp_join(const char* names, std::int32_t keep_compressed);
const char* tp_message();
const char* tp_answer_name();
double tp_answer_size();
std::int32_t tp_answer_parts();
}

namespace textparts::fuzz {

namespace {

using Input = PageJoinInput;

constexpr std::string_view kFirstSuffix = "00.txt";

std::string set_file_name(std::uint8_t layout) {
    static const std::array<std::string, 8> kNames = {
        "set", "my file_txt",        "x", "", "\xC3\xA9t\xC3\xA9 r\xC3\xA9sum\xC3\xA9", "a.b.c",
        "99",  std::string(250, 'n')};
    return kNames[layout & Input::kNameBits];
}

std::string part_name(std::string_view prefix, std::size_t number) {
    std::array<char, 8> ending{};
    (void)std::snprintf(ending.data(), ending.size(), "%02zu.txt", number);
    return std::string(prefix) + ending.data();
}

struct Job {
    std::vector<PageFile> files;
    std::string names;  // tp_join's argument
    bool pasted = false;
};

// The parts as one pasted text: the page names no file then.
Job pasted_job(const PageJoinInput& input) {
    std::string text;
    for (const std::string_view part : input.parts) text += part;
    return {{{"", text}}, "", true};
}

Job job_of(const PageJoinInput& input) {
    if ((input.layout & Input::kPasted) != 0) return pasted_job(input);
    Job job;
    const std::string set = set_file_name(input.layout);
    for (std::size_t number = 0; number < input.parts.size(); ++number) {
        if (number != input.left_out) {
            job.files.push_back({part_name(set, number), std::string(input.parts[number])});
        }
    }
    if ((input.layout & Input::kSecondSet) != 0 && !input.parts.empty()) {
        job.files.push_back({"other00.txt", std::string(input.parts[0])});
    }
    if ((input.layout & Input::kUnrelatedFile) != 0) job.files.push_back({"notes.txt", "notes"});
    if (job.files.empty()) return pasted_job(input);
    std::vector<std::string> listed;
    for (const PageFile& file : job.files) listed.push_back(file.name);
    if ((input.layout & Input::kReversed) != 0) std::reverse(listed.begin(), listed.end());
    for (const std::string& name : listed) {
        job.names += name;
        job.names += (input.layout & Input::kBlankLines) != 0 ? "\n\n" : "\n";
    }
    return job;
}

const PageFile* held(const std::vector<PageFile>& files, std::string_view name) {
    for (const PageFile& file : files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

// What a plain reading of the set makes of it: from the one first part the page holds, the
// parts in number order up to the end mark.
struct ReferenceJoin {
    bool sound = false;  // the header reads, the parts up to the end mark are there and decode
    std::string bytes;
    std::int32_t parts = 0;
};

ReferenceJoin join_reference(const Job& job) {
    ReferenceJoin join;
    const bool pasted = job.pasted;
    std::vector<const PageFile*> firsts;
    for (const PageFile& file : job.files) {
        if (pasted || file.name.ends_with(kFirstSuffix)) firsts.push_back(&file);
    }
    if (firsts.size() != 1) return join;
    // The parts as the page reads them: what a channel added taken out.
    const std::string first = channel_reference(firsts[0]->bytes, true, pasted);
    const ReferenceHeader header = read_header_reference(first);
    if (header.failure != status::ok) return join;
    ReferenceText text;
    text.take_body(std::string_view(first).substr(header.body_start));
    std::size_t number = 1;
    for (; text.end == ReferenceText::End::open && !pasted && number < 100; ++number) {
        const std::string& first_name = firsts[0]->name;
        const std::string_view prefix(first_name.data(), first_name.size() - kFirstSuffix.size());
        const PageFile* part = held(job.files, part_name(prefix, number));
        if (part == nullptr) break;
        text.take_body(channel_reference(part->bytes, false, false));
    }
    if (text.end != ReferenceText::End::end_mark) return join;
    const ReferenceDecoded decoded = decode_reference(text.text);
    if (decoded.end != ReferenceDecoded::End::text_ended) return join;
    join.sound = true;
    join.bytes = decoded.bytes;
    join.parts = static_cast<std::int32_t>(number);
    return join;
}

// Whether the paste may leave out text that a plain reading takes: a line of words or one
// that names a part (labels to the paste), or one that begins with '>' (quote marks in a
// quoted reply), whose characters are part bytes to a plain reading.
bool paste_may_leave_out(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        if (first != std::string_view::npos) {
            line = line.substr(first, last - first + 1);
            std::string lower(line);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            if (line.front() == '>' || line.find_first_of(" \t") != std::string_view::npos ||
                lower.find(".txt") != std::string::npos) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

}  // namespace textparts::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace textparts;
    using namespace textparts::fuzz;
    ByteReader reader(data, size);
    const PageJoinInput input = read_page_join_input(reader);
    const Job job = job_of(input);
    PageFiles& files = page_files();
    files.reset(job.files, input.slice);

    const std::int32_t code = tp_join(job.names.c_str(), 0);
    TEXTPARTS_REQUIRE(code == web::kOk || code == web::kBadSet,
                      "an answer other than sound or a bad set, with every file readable");
    if (code != web::kOk) {
        TEXTPARTS_REQUIRE(std::string_view(tp_message()).size() > 0, "a bad set not named");
        return 0;
    }
    // A compressed set's file is its stream inflated, which the reference does not do: one
    // file, of the size answered, is all there is to hold it to (compress/'s own fuzzer holds
    // the reader to zlib).
    if (std::string_view(tp_message()) == "inflated") {
        TEXTPARTS_REQUIRE(files.outputs.size() == 1 && files.outputs[0].index == 0,
                          "an inflated set not given as one output file");
        TEXTPARTS_REQUIRE(tp_answer_size() == static_cast<double>(files.outputs[0].bytes.size()),
                          "the size answered is not the inflated file's");
        return 0;
    }
    const ReferenceJoin expected = join_reference(job);
    // A paste is read forgivingly (what comes before the header, labels, quote marks and
    // what follows the end mark's line left out), where the plain reading is strict: a text
    // only the paste reads is the set check's to judge, and it re-encodes what it decodes.
    if (job.pasted && !expected.sound) return 0;
    // Where the paste leaves out labels and quote marks, the plain reading is no reference:
    // both may decode, to different bytes. The set check holds the paste to what it read.
    if (job.pasted && paste_may_leave_out(job.files[0].bytes)) return 0;
    TEXTPARTS_REQUIRE(expected.sound, "a set called sound that does not read or decode");
    TEXTPARTS_REQUIRE(files.outputs.size() == 1 && files.outputs[0].index == 0,
                      "a sound set not given as one output file");
    const PageOutput& rebuilt = files.outputs[0];
    TEXTPARTS_REQUIRE(rebuilt.bytes == expected.bytes,
                      "the rebuilt bytes differ from the reference's decoding");
    TEXTPARTS_REQUIRE(rebuilt.name == tp_answer_name(), "the file offered under another name");
    TEXTPARTS_REQUIRE(tp_answer_size() == static_cast<double>(expected.bytes.size()),
                      "the size answered is not the rebuilt file's");
    if (!job.pasted) {
        TEXTPARTS_REQUIRE(tp_answer_parts() == expected.parts,
                          "the parts answered are not those up to the end mark");
    } else if (job.files[0].bytes.find_first_of("\r\n") == std::string::npos) {
        // One unbroken run shows no part's end: one part, or not counted (0).
        TEXTPARTS_REQUIRE(tp_answer_parts() == 0 || tp_answer_parts() == 1,
                          "a count of parts in a text that shows no part's end");
    }
    return 0;
}
