// Writes a small seed corpus for every fuzz target: <directory>/<target>/<seed>. Inputs
// that need real packed text or real parts are made with the program's own cores.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parts/header.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/fuzz/gzip_reader_seeds.hpp"
#include "tests/fuzz/recovery_part_seeds.hpp"
#include "tests/support/cores.hpp"
#include "tests/support/files.hpp"

namespace textparts::fuzz {

using test::encode;
using test::kWhole;
using test::squeeze;
using test::Squeezed;

namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;

struct Seed {
    std::string name;
    std::string bytes;
};

// Files already in the directory under names that no seed uses stay there, so a seed dropped from
// a list remains in an old corpus. Names within one list must differ, as each is a file name.
void write_seeds(const fs::path& directory, const std::vector<Seed>& seeds) {
    fs::create_directories(directory);
    for (const Seed& seed : seeds) test::write_file(directory / seed.name, seed.bytes);
}

// Each seed is a whole settings text. The s suffix on nul_in_paths gives the literal its length;
// without it the text would end at the first NUL, just behind 'o'.
std::vector<Seed> settings_seeds() {
    return {
        {"lf", "0\n99\nDEMO\nparts\nsample.bmp\n"},
        {"crlf", "1\r\n12\r\nDEMO\r\nout\r\nD:\\data\\report.txt\r\n"},
        {"two_numbers_on_a_line", "3 10\nABCD\nout\nin\n"},
        {"blank_lines_first", "\n\n  \n1\n\t-4\n!~!~\nout dir\n\\report.txt"},
        {"high_set_code", "7\n-5\n\xA1\xB0\xC5\xD8\nout\nD:\\data\\\n"},
        {"five_character_set_code", "2\n3     \nABCDE\nout\nin\n"},
        {"long_lines", "0\n1\nABCD\n" + std::string(80, 'd') + "\n" + std::string(85, 'p')},
        {"end_of_text", "0\r\n99\r\nDEMO\r\npar\x1Ats\r\nx\r\n"},
        {"lone_carriage_returns", "0\r\r\n1\r\nAB\rD\r\r\nout\r\nin\r"},
        {"nul_in_paths", "4\n2147483647\nWXYZ\no\0ut\nD:\\\0in\n"s},
    };
}

// One buffer on the heap for the encode and squeeze calls here. They share it, so a result must be
// in a string of its own before the next call, as packed is before squeeze runs.
OutBuffer& output_buffer() {
    static const auto buffer = std::make_unique<OutBuffer>();
    return *buffer;
}

// A first part and the part that follows it, squeezed from the packed text of `bytes`.
std::pair<std::string, std::string> two_parts(std::string_view bytes, std::string_view name) {
    const NameText set_name(name);
    const HeaderBytes header = make_header("SEED", set_name);
    const std::string header_text(reinterpret_cast<const char*>(header.bytes.data()),
                                  header.length);
    const std::string packed = encode(bytes, kWhole, output_buffer()).bytes;
    // The header plus a third of the packed text, and one for the remainder the division drops: a
    // header of 10 and 60 packed characters give 31. The first part then cannot take the whole
    // text unless squeezing shortens it a good deal.
    const auto part_size = static_cast<std::int32_t>(header.length + packed.size() / 3 + 1);
    const Squeezed squeezed = squeeze(
        packed, part_size, 2, static_cast<std::int64_t>(header.length), kWhole, output_buffer());
    const std::string following = squeezed.parts.size() > 1 ? squeezed.parts[1] : "";
    return {header_text + squeezed.parts[0], following};
}

std::string joiner_seed(std::uint8_t path_choice, bool has_following, std::string_view first,
                        std::string_view following) {
    return write_joiner_input({path_choice, has_following, first, following});
}

std::vector<Seed> joiner_seeds() {
    const std::string sample = "Hello, hello, hello!\0\0\0\0\0\0\xFF\xFF\xFFZZZ 1234567890"s;
    const auto [first, following] = two_parts(sample, "my file_txt");
    const auto [runs_first, runs_following] = two_parts(std::string(500, 'x') + "yyyyy", "x");
    std::string with_breaks = first;
    with_breaks.insert(2, "\r\n");
    // Position 11 counts the two characters just inserted, so this break lands in front of what
    // was character 9 of the part. Swapping the two inserts would move it.
    with_breaks.insert(11, "\n");
    with_breaks += "\r\n";
    std::vector<Seed> seeds;
    // One seed for each of the five rows of the joiner target's path table. The target takes
    // path_choice modulo the table's size, so a sixth row would need a 5 here to be reached.
    for (std::uint8_t path = 0; path < 5; ++path) {
        seeds.push_back(
            {"two_parts_path" + std::to_string(path), joiner_seed(path, true, first, following)});
    }
    seeds.push_back({"runs", joiner_seed(0, true, runs_first, runs_following)});
    seeds.push_back({"line_breaks", joiner_seed(0, true, with_breaks, "\r\n" + following)});
    seeds.push_back({"missing_part", joiner_seed(0, false, first, following)});
    seeds.push_back({"one_part", joiner_seed(3, true, "ZQWKabcd$x_y\xA1\x21\x30~~", "")});
    seeds.push_back({"bad_body_byte", joiner_seed(0, true, "ZQWKabcd!x\xA1 0~", "")});
    seeds.push_back({"bad_magic", joiner_seed(0, true, "ZQWXabcd!x~", "")});
    // The literal is split because 'd' is a hexadecimal digit: in one piece, \xD9d would be read
    // as a single escape too large for a char.
    seeds.push_back({"bad_set_code", joiner_seed(0, true,
                                                 "ZQWKab\xD9"
                                                 "d!x~",
                                                 "")});
    seeds.push_back({"long_name", joiner_seed(0, true, "ZQWKabcdH" + std::string(40, 'n'), "")});
    seeds.push_back({"name_with_slash", joiner_seed(0, true, "ZQWKabcd#a/b~", "")});
    seeds.push_back({"cut_header", joiner_seed(0, true, "ZQWKab", "cd!x~")});
    return seeds;
}

std::string decoder_seed(std::initializer_list<std::uint8_t> pieces, std::string_view text) {
    DecoderInput input;
    // The index is not held to the size of piece_codes, so the list must fit; the lists in this
    // file have three pieces at most.
    for (const std::uint8_t piece : pieces) input.piece_codes[input.piece_count++] = piece;
    input.text = text;
    return write_decoder_input(input);
}

// A run record that leaves `held` bytes (from 199970 on) in the output buffer: 2597 '}'
// behind the run mark count 199969, the count character adds the rest.
std::string run_leaving_held(int held) {
    // Each '}' counts its distance from '0', 77, and 2597 x 77 = 199969. The run writes one byte
    // more than its count, hence the - 1: for 199996 the count character is '0' + 26, a 'J', and
    // 199969 + 26 + 1 = 199996. A held below 199970 would give a character below '0'.
    return std::string(2598, '}') + static_cast<char>('0' + held - 1 - 199969) + "000";
}

// Each record behind a run that fills the output buffer to the most it may hold before the
// record, and to one more: one side of the buffer's end and the other.
std::vector<Seed> buffer_edge_seeds() {
    struct Edge {
        const char* record;
        const char* text;
        int held_at_most;
    };
    const Edge edges[] = {{"group", "4SAF5YK~", 199996},    {"two_byte_tail", "5YK~", 199998},
                          {"one_byte_tail", "F2~", 199999}, {"final_run", "|31J~", 199997},
                          {"run", "}35YK~", 199995},        {"damage", "4SAF0~", 199996}};
    std::vector<Seed> seeds;
    for (const Edge& edge : edges) {
        // The group edge, for one, gives group_behind_199996 and group_behind_199997, so the six
        // edges make twelve seeds.
        for (const int held : {edge.held_at_most, edge.held_at_most + 1}) {
            seeds.push_back({std::string(edge.record) + "_behind_" + std::to_string(held),
                             decoder_seed({}, run_leaving_held(held) + edge.text)});
        }
    }
    return seeds;
}

std::vector<Seed> decoder_seeds() {
    // Run records and final runs around the output buffer's size.
    const std::string long_run = std::string(2598, '}') + "\x7F?l15YK~";
    const std::string long_final_run = "|" + std::string(2600, '}') + "000~";
    std::vector<Seed> seeds = {
        {"examples", decoder_seed({0, 2}, "4SAFN0~")},
        {"runs", decoder_seed({4}, "}35YK|31K~")},
        {"tails", decoder_seed({}, "}}G0L921~")},
        {"two_byte_tail", decoder_seed({1, 6}, "<EYJ5YK~")},
        {"long_run", decoder_seed({255, 17, 0}, long_run)},
        {"long_final_run", decoder_seed({99}, "4SAF" + long_final_run)},
        {"damaged", decoder_seed({2}, "4SAF0~")},
        {"outside_the_alphabet", decoder_seed({1}, "pppp////\x80\x80\x80\x80/\x80~")},
        {"no_end_mark", decoder_seed({3, 1}, "4SAF}35Y")},
        {"count_character_end_mark", decoder_seed({}, "}~000|~")},
        {"line_breaks", decoder_seed({}, "4S\r\nAF\x1A~")},
    };
    for (Seed& seed : buffer_edge_seeds()) seeds.push_back(std::move(seed));
    return seeds;
}

std::string round_trip_seed(std::uint16_t part_size_code, std::uint16_t part_limit_code,
                            std::uint8_t name_length, std::uint8_t breaks, std::uint8_t repeat_code,
                            std::string_view payload) {
    RoundTripInput input;
    input.part_size_code = part_size_code;
    input.part_limit_code = part_limit_code;
    input.name_length_code = name_length;
    input.encode_piece_code = 7;
    input.squeeze_piece_code = 3;
    input.expand_piece_code = 5;
    input.decode_piece_code = 1;
    input.break_stride = breaks;
    input.break_kind = 2;
    input.repeat_code = repeat_code;
    input.payload = payload;
    return write_round_trip_input(input);
}

// In long_input, 15000 is below 0x4000, so the or with 0xC000 leaves it whole in the low 14 bits:
// 49152 + 15000 = 64152. In one_part, 0xFFFB is -5 as a signed 16-bit number, as its payload says.
std::vector<Seed> round_trip_seeds() {
    std::string all_bytes;
    // b is an int because an eight-bit counter would never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    // Runs of 3, 4, 200 and 80 equal bytes. The 200 NULs come from the count constructor, since a
    // plain literal would stop at the first.
    const std::string runs = "\x5A\x5A\x5A\x5B\x5B\x5B\x5B" + std::string(200, '\0') + "ab" +
                             std::string(80, '\xFF') + "\x01";
    return {
        {"empty", round_trip_seed(0, 99, 0, 0, 0, "")},
        {"small_parts", round_trip_seed(2, 99, 1, 0, 0, "Hello, hello, hello!")},
        {"all_byte_values", round_trip_seed(100, 99, 11, 8, 0, all_bytes)},
        {"runs", round_trip_seed(40, 3, 39, 4, 0, runs)},
        {"one_part", round_trip_seed(7, 0xFFFB, 5, 1, 0, "limit -5")},
        {"long_input", round_trip_seed(0xC000 | 15000, 99, 20, 0, 0xFF, all_bytes + runs)},
    };
}

// Some seeds stand on the two sides of a limit: 49 and 48, three decimals and four, and
// 2147.483647M, which is 2147483647, the largest signed 32-bit number, against 2147483648, one
// more.
std::vector<Seed> size_seeds() {
    return {
        {"auto", "auto"},
        {"level", "5"},
        {"level_with_zeros", "007"},
        {"eight", "8"},
        {"smallest", "49"},
        {"below_smallest", "48"},
        {"thousands", "20k"},
        {"upper_k", "20K"},
        {"millions", "1.4M"},
        {"decimals", "1.234k"},
        {"too_many", "1.2345k"},
        {"no_decimals", "7."},
        {"no_whole", ".5k"},
        {"largest", "2147.483647M"},
        {"too_large", "2147483648"},
        {"zeros", "000000000000000000049"},
        {"lower_m", "1m"},
        {"empty", ""},
    };
}

// A doubled backslash puts the escape into the seed as text: escapes holds the four characters
// \xA1, while high_bytes holds the byte itself. Undone once, escaped_backslash gives the text
// \x41, which a second pass would turn into 'A'. The utf8 literal is split because 'B' is a
// hexadecimal digit.
std::vector<Seed> set_code_seeds() {
    return {
        {"plain", "ABCD"},
        {"escapes", "\\xA1\\xB0#~"},
        {"upper_and_lower_hex", "\\xa1\\xD8ab"},
        {"backslash_itself", "\\ab\\"},
        {"escaped_backslash", "\\x5Cx41"},
        {"half_escape", "\\xA"},
        {"outside", "AB\\x20C"},
        {"utf8",
         "\xC2\xA1"
         "BCD"},
        {"high_bytes", "\xA1\xB0\xC5\xD8"},
        {"five", "ABCDE"},
    };
}

// In directory_like the digits and .txt end the directory's name instead of the file's. The utf8
// literal is split so that the 1 of 12 is not read as part of the escape \xA9.
std::vector<Seed> part_name_seeds() {
    return {
        {"part", "report_txt03.txt"},
        {"first", "out/report_txt00.txt"},
        {"no_name", "dir/00.txt"},
        {"bare", "07.txt"},
        {"directory_like", "a00.txt/b.txt"},
        {"one_digit", "set7.txt"},
        {"upper_case", "SET00.TXT"},
        {"dots", "../x.y/..00.txt"},
        {"trailing_slash", "set00.txt/"},
        {"utf8",
         "\xC3\xA9t\xC3\xA9"
         "12.txt"},
    };
}

// A set of `count` parts made by the cores from `bytes`, the first with its header.
std::vector<std::string> set_of(std::string_view bytes, std::string_view name, std::int32_t count) {
    const NameText set_name(name);
    const HeaderBytes header = make_header("SEED", set_name);
    const std::string header_text(reinterpret_cast<const char*>(header.bytes.data()),
                                  header.length);
    const std::string packed = encode(bytes, kWhole, output_buffer()).bytes;
    // count sets the size of a part, not the number of parts: the header and an even share of the
    // packed text, plus one for the dropped remainder. How many parts come out is up to squeeze.
    const auto part_size = static_cast<std::int32_t>(
        header.length + packed.size() / static_cast<std::size_t>(count) + 1);
    Squeezed squeezed = squeeze(packed, part_size, 99, static_cast<std::int64_t>(header.length),
                                kWhole, output_buffer());
    // squeeze was given only the header's length, so the header's text is put in front afterwards;
    // without it the first part would not read as one.
    squeezed.parts[0] = header_text + squeezed.parts[0];
    return squeezed.parts;
}

// The low bits of layout pick the set's name in the target, such as 4 for the one with accented
// letters and 7 for the one of 250 characters, and flags are joined on with an or. left_out is the
// index of a part the page is not given.
std::string page_join_seed(std::uint8_t layout, std::uint8_t left_out, std::uint16_t slice,
                           const std::vector<std::string>& parts) {
    PageJoinInput input;
    input.layout = layout;
    input.left_out = left_out;
    input.slice = slice;
    for (const std::string& part : parts) input.parts.emplace_back(part);
    return write_page_join_input(input);
}

std::vector<Seed> page_join_seeds() {
    const std::string sample = "Hello, hello, hello!\0\0\0\0\0\0\xFF\xFF\xFFZZZ 1234567890"s;
    // cut_short changes part 1 of this set and stray repeats part 2, both by index, so the set
    // must come to at least three parts. A shorter sample could break that.
    const std::vector<std::string> three = set_of(sample, "set", 3);
    const std::vector<std::string> one = set_of(sample, "my file_txt", 1);
    const std::vector<std::string> runs = set_of(std::string(3000, 'x') + "yyyyy", "x", 4);
    std::vector<std::string> cut_short = three;
    cut_short[1].resize(cut_short[1].size() / 2);
    std::vector<std::string> with_breaks = three;
    // insert changes part and returns it, so ABCDEF becomes a break, ABC, a break, DEF and a
    // break. It throws for a part of fewer than three characters.
    for (std::string& part : with_breaks) part = "\r\n" + part.insert(3, "\n") + "\r\n";
    std::vector<std::string> stray = three;
    stray.push_back(three[2]);
    // A compressed set: the gzip stream of 24 x 20 bytes of text, its header naming notes.txt;
    // and the same with its CRC-32 wrong.
    std::string gzip_stream =
        "\x1F\x8B\x08\x08\x00\x00\x00\x00\x02\xFF\x6E\x6F\x74\x65\x73\x2E\x74\x78\x74\x00"
        "\xCB\x48\xCD\xC9\xC9\x57\xC8\x40\x27\xB9\x32\x46\xC5\x87\x85\x38\x00\x83\x89\x2F"
        "\xC6\xE0\x01\x00\x00"s;
    const std::vector<std::string> compressed = set_of(gzip_stream, "notes.txt_gz", 2);
    // A gzip stream ends in the CRC-32 and the length, four bytes each, so size() - 8 is the first
    // byte of the CRC. compressed must be made before this line, as the string is changed in
    // place.
    gzip_stream[gzip_stream.size() - 8] ^= 1;
    const std::vector<std::string> bad_crc = set_of(gzip_stream, "notes.txt_gz", 2);
    using Input = PageJoinInput;
    // No set here has a part with index 255, so nothing is left out.
    constexpr std::uint8_t kNone = 0xFF;
    return {
        {"three_parts", page_join_seed(0, kNone, 0, three)},
        {"compressed", page_join_seed(0, kNone, 0, compressed)},
        {"compressed_bad_crc", page_join_seed(0, kNone, 0, bad_crc)},
        {"small_slices", page_join_seed(0, kNone, 5, three)},
        {"one_part", page_join_seed(1, kNone, 0, one)},
        {"pasted", page_join_seed(Input::kPasted, kNone, 7, three)},
        {"runs", page_join_seed(2, kNone, 0, runs)},
        {"utf8_name_reversed", page_join_seed(4 | Input::kReversed, kNone, 3, three)},
        {"missing_part", page_join_seed(0, 1, 0, three)},
        {"no_first_part", page_join_seed(Input::kUnrelatedFile, 0, 0, three)},
        {"two_sets", page_join_seed(Input::kSecondSet, kNone, 0, three)},
        {"cut_short", page_join_seed(Input::kBlankLines, kNone, 0, cut_short)},
        {"line_breaks", page_join_seed(5, kNone, 1, with_breaks)},
        {"stray_part", page_join_seed(3, kNone, 0, stray)},
        {"long_name", page_join_seed(7, kNone, 0, three)},
    };
}

// 32 bytes of digest and a name, which the target also reads whole as one line; and lines
// of sha256sum's forms behind a digest of spaces.
std::vector<Seed> checksum_line_seeds() {
    // The digest is 32 raw bytes, while hex and upper are 64 digits of one value in both cases;
    // short keeps only 40 of them. The s suffix on the names with a NUL keeps what stands behind
    // it.
    const std::string digest(32, '\x5A');
    const std::string hex = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    const std::string upper = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824";
    return {
        {"name", digest + "report.txt"},
        {"name_to_escape", digest + "a\\b\nc\rd"},
        {"name_with_leading_space", digest + " *x"},
        {"name_with_nul", digest + "a\0b"s},
        {"line", hex + "  report.txt"},
        {"binary", hex + " *report.txt"},
        {"upper_case", upper + "  report.txt\r"},
        {"reversed", hex + " report.txt"},
        {"one_character", hex + "  "},
        {"escaped", "\\" + hex + "  a\\nb\\\\c"},
        {"tagged", "SHA256 (report.txt) = " + hex},
        {"tagged_parentheses", " \\SHA256(a) b)\t=\t" + upper},
        {"comment", "# " + hex + "  report.txt"},
        {"short", hex.substr(0, 40) + "  report.txt"},
        {"nul_in_name", hex + "  a\0b"s},
    };
}

// The c1_control literal is split because 'b' is a hexadecimal digit. In not_utf8, C0 AF is an
// overlong form of '/', which UTF-8 forbids, and surrogate is U+D800 in three bytes, forbidden
// too.
std::vector<Seed> file_name_seeds() {
    return {
        {"plain", "report.txt"},
        {"dot", "."},
        {"dot_dot", ".."},
        {"slash", "../x.txt"},
        {"backslash", "..\\x.txt"},
        {"drive", "Z:x.txt"},
        {"stream", "x.txt:stream"},
        {"escape", "\x1B[31mred"},
        {"device", "nul.txt"},
        {"numbered_device", "Com1 .a"},
        {"final_dot", "name."},
        {"final_space", "name "},
        {"utf8", "r\xC3\xA9sum\xC3\xA9"},
        {"c1_control",
         "a\xC2\x9B"
         "b"},
        {"not_utf8", "a\xFF\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80"},
    };
}

}  // namespace

}  // namespace textparts::fuzz

int main(int argc, char** argv) {
    using namespace textparts::fuzz;
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    // Errors from the file system are not caught here, so a directory that cannot be made ends the
    // program and is not passed over with exit code 0.
    write_seeds(directory / "settings", settings_seeds());
    write_seeds(directory / "joiner", joiner_seeds());
    write_seeds(directory / "decoder", decoder_seeds());
    write_seeds(directory / "round_trip", round_trip_seeds());
    write_seeds(directory / "size", size_seeds());
    write_seeds(directory / "set_code", set_code_seeds());
    write_seeds(directory / "part_name", part_name_seeds());
    write_seeds(directory / "page_join", page_join_seeds());
    write_seeds(directory / "checksum_line", checksum_line_seeds());
    write_seeds(directory / "file_name", file_name_seeds());
    write_recovery_part_seeds(directory / "recovery_part");
    write_gzip_reader_seeds(directory / "gzip_reader");
    return 0;
}
