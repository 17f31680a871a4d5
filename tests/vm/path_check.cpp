/*
 * Compares the processor-specific kernels and cores with reference results on seeded pseudo-random
 * inputs and prints the outcome through a caller's write function. For each supported path,
 * check_fast_paths hands the path's kernel tables to the five kernel checks, then lets check_jobs
 * run whole split and join jobs twice, once on the simple path and once on the path under test. A
 * shared Report collects the failures, and their total is the return value. Work buffers are
 * static and the active code path is switched during the run, so two runs must not overlap.
 */
#include "tests/vm/path_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/codec_kernels.hpp"
#include "codec/decoder_driver.hpp"
#include "codec/encoder_driver.hpp"
#include "common/chunk.hpp"
#include "common/code_path.hpp"
#include "common/core_driving.hpp"
#include "parts/expander_driver.hpp"
#include "parts/part_format.hpp"
#include "parts/part_kernels.hpp"
#include "parts/part_kernels_step.hpp"
#include "parts/squeezer_driver.hpp"
#include "testdata/sample_bytes.hpp"
#include "testdata/split_mix.hpp"

// Every fast path against the exact rules, with no test framework, no heap and no files, so
// that it also runs on an emulated processor with nothing else on it:
//   - the part kernels against the single steps they are made of, and the codec kernels
//     against their scalar forms: same stop, same bytes, nothing written past their space;
//   - the four cores of a split and a join, on inputs that fill many buffers and parts,
//     against the simple path, write for write.

// A longer run on other cases: -DTEXTPARTS_CHECK_SEED=n -DTEXTPARTS_CHECK_ROUNDS=k.
#ifndef TEXTPARTS_CHECK_SEED
#define TEXTPARTS_CHECK_SEED 0
#endif
#ifndef TEXTPARTS_CHECK_ROUNDS
#define TEXTPARTS_CHECK_ROUNDS 1
#endif

namespace textparts::vm {

namespace {

// Shifts the seed of each check. The kernel checks start from 1 to 5 plus 10 * kSeed, so seed 0
// gives 1 to 5 and seed 1 gives 11 to 15, and no two checks share a sequence.
constexpr std::uint64_t kSeed = TEXTPARTS_CHECK_SEED;
constexpr std::uint64_t kRounds = TEXTPARTS_CHECK_ROUNDS;

// Keeps two counts: failures_ grows over the whole run and becomes the result, while
// failures_here_ belongs to the check in progress and limits its output. Each check must end with
// done(), which starts the second count afresh.
class Report {
  public:
    explicit Report(Write write) : write_(write) {}

    void text(const char* s) { write_(s, std::strlen(s)); }
    // Fills the digits from the end of the array backwards, so 407 is stored as 7, 0, 4 and read
    // in the right order. The do-while prints one digit for 0, and 24 places hold the 20 digits of
    // the largest 64-bit value.
    void number(std::uint64_t n) {
        char digits[24];
        std::size_t at = sizeof digits;
        do {
            digits[--at] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        write_(digits + at, sizeof digits - at);
    }
    // Counts a failure and says where, at most a few times per check.
    void fail(const char* check, CodePath path, std::uint64_t case_number) {
        // The total goes up before the limit is tested, so a sixth failure in a check prints
        // nothing but still counts in the result.
        ++failures_;
        if (++failures_here_ > 5) return;
        text("FAIL ");
        text(check);
        text(" on ");
        // text() measures its argument with strlen, so the name must be followed by a null
        // character.
        text(code_path_name(path).data());
        text(", case ");
        number(case_number);
        text("\n");
    }
    void done(const char* check, CodePath path, std::uint64_t cases) {
        text(failures_here_ == 0 ? "ok   " : "BAD  ");
        text(check);
        text(" on ");
        text(code_path_name(path).data());
        text(": ");
        number(cases);
        text(" cases\n");
        // Without this reset the next check would inherit the count, print BAD even when it
        // passed, and might have no failure messages left.
        failures_here_ = 0;
    }
    [[nodiscard]] int failures() const { return failures_; }

  private:
    Write write_;
    int failures_ = 0;
    int failures_here_ = 0;
};

// Both output buffers are filled with this value before a kernel runs, so a changed byte outside
// the permitted space shows up as a stray write.
constexpr std::uint8_t kGuard = 0xEE;
constexpr std::size_t kGuardBytes = 128;

bool guard_intact(const std::uint8_t* from, std::size_t length = kGuardBytes) {
    for (std::size_t i = 0; i < length; ++i) {
        if (from[i] != kGuard) return false;
    }
    return true;
}

// ---- part kernels ----

SqueezeStretch squeeze_by_steps(const std::uint8_t* in, const std::uint8_t* end, int pending,
                                std::uint8_t* out, std::size_t budget) {
    // Counts start at zero, and the pending character is carried in from the caller. The loop
    // never advances taken itself: squeeze_step does that through s, and the budget is tested
    // before each step.
    SqueezeStretch s{0, 0, pending};
    const auto length = static_cast<std::size_t>(end - in);
    while (s.taken < length && s.put < budget) {
        if (kernels::squeeze_step(in[s.taken], s, out) == kernels::StepResult::stop) break;
    }
    return s;
}

ExpandStretch expand_by_steps(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t* out,
                              std::int32_t held, std::int32_t capacity) {
    // Output begins at held, behind what the buffer is taken to contain already, so the final held
    // counts old and new bytes together.
    ExpandStretch e{0, held, false};
    const auto length = static_cast<std::size_t>(end - in);
    while (e.taken < length) {
        // Fullness is tested only while input remains. If the last input byte fills the buffer
        // exactly, the loop ends with must_write still false; one more byte of input would set it
        // to true.
        if (e.held == capacity) {
            e.must_write = true;
            break;
        }
        if (!kernels::expand_step(in[e.taken], e, out, capacity)) break;
    }
    return e;
}

// Packed text with stretches of plain characters, pairs, runs of equal characters, and now
// and then an end mark or a byte packed text never holds.
void fill_text(testdata::SplitMix64& random, std::uint8_t* at, std::size_t length,
               std::size_t repeats) {
    constexpr std::uint8_t kOdd[] = {'~', 0xFF, '/', ' ', 0x80, 0x00};
    for (std::size_t i = 0; i < length; ++i) {
        // The roll is in thousandths: 0 to 3 picks an odd byte, the next `repeats` values copy the
        // previous byte, and the rest give a character from 0x30 to 0x7D. At index 0 there is
        // nothing to copy, so a repeat roll falls through to a plain character.
        const std::size_t roll = random.below(1000);
        if (roll < 4) {
            at[i] = kOdd[random.below(sizeof kOdd)];
        } else if (i > 0 && roll < 4 + repeats) {
            at[i] = at[i - 1];
        } else {
            at[i] = static_cast<std::uint8_t>('0' + random.below(0x4E));
        }
    }
}

// Part bodies: plain characters, pair symbols, line ends, and now and then the end mark or a
// byte a body may not hold.
void fill_body(testdata::SplitMix64& random, std::uint8_t* at, std::size_t length,
               std::size_t pairs, std::size_t line_ends) {
    constexpr std::uint8_t kOdd[] = {'~', 0x00, ' ', 0x7F, 0xA0, 0xE0, 0xFF, 0x80};
    for (std::size_t i = 0; i < length; ++i) {
        // Shares are again in thousandths, stacked one after the other. With line_ends 22 and
        // pairs 700, rolls 3 to 24 give line ends, 25 to 724 give pair symbols, and the remaining
        // 275 give plain characters.
        const std::size_t roll = random.below(1000);
        if (roll < 3) {
            at[i] = kOdd[random.below(sizeof kOdd)];
        } else if (roll < 3 + line_ends) {
            at[i] = roll % 2 == 0 ? '\r' : '\n';
        } else if (roll < 3 + line_ends + pairs) {
            // The 78 pair symbols lie in two ranges, 0x21-0x2F and 0xA1-0xDF. Symbol 14 becomes
            // 0x2F, symbol 15 jumps to 0xA1, and the last one, 77, becomes 0xDF.
            const std::size_t symbol = random.below(0x0F + 0x3F);
            at[i] = static_cast<std::uint8_t>(symbol < 0x0F ? 0x21 + symbol : 0xA1 + symbol - 0x0F);
        } else {
            at[i] = static_cast<std::uint8_t>('0' + random.below(0x4E));
        }
    }
}

constexpr std::size_t kMaxKernelInput = 600;

// Gives the fast kernel and the step-by-step loop the same text, pending value and space, and
// expects the same counts, the same carried character and the same output.
void check_squeeze(Report& report, CodePath path, const PartKernels& fast) {
    static std::uint8_t text[kMaxKernelInput + 1];
    static std::uint8_t expected[kMaxKernelInput + kGuardBytes];
    static std::uint8_t actual[kMaxKernelInput + kGuardBytes];
    testdata::SplitMix64 random(1 + 10 * kSeed);
    constexpr std::uint64_t kCases = 6000 * kRounds;
    for (std::uint64_t n = 0; n < kCases; ++n) {
        const std::size_t length = random.below(kMaxKernelInput);
        // The repeat share is a power of two from 1 to 512 thousandths, so the texts range from
        // almost no repeated characters to about half.
        fill_text(random, text, length, std::size_t{1} << random.below(10));
        // About a third of the cases start with -1, which no byte value can equal; the others
        // start with a plain character, as if an earlier stretch had left one over.
        const int pending = random.below(3) == 0 ? -1 : '0' + static_cast<int>(random.below(0x4E));
        // A budget of 1 up to more than the text can use.
        const std::size_t budget = 1 + random.below(length + 80);
        // The budget can exceed the arrays' usable part: a length of 599 allows up to 679. Capping
        // it at 600 keeps the full 128 guard bytes behind the space given to the kernel.
        const std::size_t room = budget < kMaxKernelInput ? budget : kMaxKernelInput;
        std::memset(expected, kGuard, sizeof expected);
        std::memset(actual, kGuard, sizeof actual);
        const SqueezeStretch want = squeeze_by_steps(text, text + length, pending, expected, room);
        const SqueezeStretch got = fast.squeeze(text, text + length, pending, actual, room);
        // Only the first want.put bytes are compared. Between there and room a kernel may leave
        // scratch bytes, for instance from storing a whole block, but from room on the guard must
        // be untouched.
        if (got.taken != want.taken || got.put != want.put || got.pending != want.pending ||
            std::memcmp(expected, actual, want.put) != 0 || !guard_intact(actual + room)) {
            report.fail("part kernels: squeeze", path, n);
        }
    }
    report.done("part kernels: squeeze", path, kCases);
}

// Compares the fast expansion with expand_by_steps on the same body, for buffers that are already
// partly filled.
void check_expand(Report& report, CodePath path, const PartKernels& fast) {
    constexpr std::size_t kMaxCapacity = 2 * kMaxKernelInput + 8;
    static std::uint8_t body[kMaxKernelInput];
    static std::uint8_t expected[kMaxCapacity + kGuardBytes];
    static std::uint8_t actual[kMaxCapacity + kGuardBytes];
    testdata::SplitMix64 random(2 + 10 * kSeed);
    constexpr std::uint64_t kCases = 6000 * kRounds;
    for (std::uint64_t n = 0; n < kCases; ++n) {
        const std::size_t length = random.below(kMaxKernelInput);
        fill_body(random, body, length, random.below(2) == 0 ? 30 : 1 + random.below(700),
                  random.below(3) * 11);
        // Small buffers fill up inside a block; large ones take whole blocks.
        const auto capacity =
            static_cast<std::int32_t>(1 + random.below(random.below(2) == 0 ? 80 : kMaxCapacity));
        // Always less than capacity, so there is at least one free byte on entry; a capacity of 1
        // forces held to 0.
        const auto held =
            static_cast<std::int32_t>(random.below(static_cast<std::size_t>(capacity)));
        std::memset(expected, kGuard, sizeof expected);
        std::memset(actual, kGuard, sizeof actual);
        const ExpandStretch want = expand_by_steps(body, body + length, expected, held, capacity);
        const ExpandStretch got = fast.expand(body, body + length, actual, held, capacity);
        const auto room = static_cast<std::size_t>(capacity);
        // The comparison covers only the newly written bytes, from held to want.held. The bytes
        // before held stand for output still waiting to be written, so they must keep the guard
        // value, just like those past capacity.
        if (got.taken != want.taken || got.held != want.held || got.must_write != want.must_write ||
            std::memcmp(expected + held, actual + held,
                        static_cast<std::size_t>(want.held - held)) != 0 ||
            !guard_intact(actual, static_cast<std::size_t>(held)) || !guard_intact(actual + room)) {
            report.fail("part kernels: expand", path, n);
        }
    }
    report.done("part kernels: expand", path, kCases);
}

// ---- codec kernels ----

constexpr std::size_t kMaxGroups = 90;
// Sized for the larger of the two outputs, packing's 4 bytes per group, so that unpacking with 3
// can share the buffers: 4 * 90 + 128 = 488 bytes.
constexpr std::size_t kMaxGroupOutput = 4 * kMaxGroups + kGuardBytes;

using GroupKernel = std::size_t (*)(const std::uint8_t* in, std::size_t groups, std::uint8_t* out);

// True when `fast` stops where `scalar` does, writes what it writes before that, and leaves
// alone what lies past the `out_per_group` * `groups` bytes it is given.
bool same_groups(GroupKernel scalar, GroupKernel fast, const std::uint8_t* in, std::size_t groups,
                 std::size_t out_per_group) {
    static std::uint8_t expected[kMaxGroupOutput];
    static std::uint8_t actual[kMaxGroupOutput];
    std::memset(expected, kGuard, sizeof expected);
    std::memset(actual, kGuard, sizeof actual);
    const std::size_t want = scalar(in, groups, expected);
    const std::size_t got = fast(in, groups, actual);
    // The kernels return the number of groups done. If unpacking stops after 4 of 10 groups, bytes
    // 0 to 11 must match, bytes 12 to 29 may hold anything, and the guard is checked from byte 30.
    return got == want && std::memcmp(expected, actual, out_per_group * want) == 0 &&
           guard_intact(actual + out_per_group * groups);
}

void check_pack(Report& report, CodePath path, const CodecKernels& fast) {
    static std::uint8_t in[3 * kMaxGroups];
    testdata::SplitMix64 random(3 + 10 * kSeed);
    constexpr std::uint64_t kCases = 4000 * kRounds;
    for (std::uint64_t n = 0; n < kCases; ++n) {
        const std::size_t groups = random.below(kMaxGroups + 1);
        for (std::size_t i = 0; i < 3 * groups; ++i) in[i] = random.byte();
        // Now and then a group of three equal bytes, which begins a run, or of two.
        for (std::size_t k = random.below(3); k > 0 && groups > 0; --k) {
            // Up to two groups per case are altered, and the same one may be drawn twice. Purely
            // random bytes would seldom produce equal neighbours.
            std::uint8_t* group = in + 3 * random.below(groups);
            group[1] = group[0];
            if (random.below(2) == 0) group[2] = group[0];
        }
        if (!same_groups(&kernels::pack_groups_portable, fast.pack_groups, in, groups, 4)) {
            report.fail("codec kernels: pack", path, n);
        }
    }
    report.done("codec kernels: pack", path, kCases);
}

void check_unpack(Report& report, CodePath path, const CodecKernels& fast) {
    static std::uint8_t in[4 * kMaxGroups];
    // '/' and 'p' are the direct neighbours of the valid range 0x30-0x6F, so they expose a bound
    // that is off by one; the values from 0x80 up expose a mix-up of signed and unsigned
    // comparison.
    constexpr std::uint8_t kOthers[] = {'/', 'p', '~', '}', 0x00, 0xFF, 0x80, 0xAF};
    testdata::SplitMix64 random(4 + 10 * kSeed);
    constexpr std::uint64_t kCases = 4000 * kRounds;
    for (std::uint64_t n = 0; n < kCases; ++n) {
        const std::size_t groups = random.below(kMaxGroups + 1);
        for (std::size_t i = 0; i < 4 * groups; ++i)
            in[i] = static_cast<std::uint8_t>('0' + random.below(64));
        // About a quarter of the cases stay fully valid, so running through to the last group is
        // tested as well as stopping at a foreign byte.
        if (groups > 0 && random.below(4) != 0) {
            in[random.below(4 * groups)] = kOthers[random.below(sizeof kOthers)];
        }
        if (!same_groups(&kernels::unpack_groups_portable, fast.unpack_groups, in, groups, 3)) {
            report.fail("codec kernels: unpack", path, n);
        }
    }
    report.done("codec kernels: unpack", path, kCases);
}

void check_run_end(Report& report, CodePath path, const CodecKernels& fast) {
    static std::uint8_t in[kMaxKernelInput];
    testdata::SplitMix64 random(5 + 10 * kSeed);
    constexpr std::uint64_t kCases = 3000 * kRounds;
    for (std::uint64_t n = 0; n < kCases; ++n) {
        const std::size_t length = random.below(kMaxKernelInput);
        const std::uint8_t byte = random.byte();
        std::memset(in, byte, length);
        if (length > 0 && random.below(4) != 0) {
            // Flipping a single bit guarantees a byte that differs from the run, and by as little
            // as possible, so a comparison that ignores any bit is caught. In the cases left alone
            // the run reaches the end of the input.
            in[random.below(length)] = static_cast<std::uint8_t>(byte ^ (1u << random.below(8)));
        }
        if (fast.run_end(in, in + length, byte) !=
            kernels::run_end_portable(in, in + length, byte)) {
            report.fail("codec kernels: run end", path, n);
        }
    }
    report.done("codec kernels: run end", path, kCases);
}

// ---- the cores of a split and a join ----

constexpr std::size_t kMaxInput = 1u << 20;
// Twice the largest input leaves room for packed text, which takes 4 characters for 3 bytes where
// there are no runs: 450001 random bytes need roughly 600000.
constexpr std::size_t kMaxText = 2 * kMaxInput;
constexpr std::size_t kMaxWrites = 2048;

// What one stage gave: its bytes, and how many went out at each write or cut.
struct Output {
    // The storage belongs to the caller; reset() only clears the counts and leaves old bytes in
    // place, so nothing past length is meaningful.
    std::uint8_t* bytes;
    std::size_t capacity;
    std::size_t length = 0;
    std::uint32_t writes[kMaxWrites] = {};
    std::size_t write_count = 0;
    bool overflow = false;

    void add(const std::uint8_t* from, std::size_t count) {
        // Output that does not fit is dropped whole and only flagged. The sink still reports
        // success, so the job runs on, and same_as later turns the flag into a failure.
        if (length + count > capacity) {
            overflow = true;
            return;
        }
        std::memcpy(bytes + length, from, count);
        length += count;
    }
    // A write of `out`.
    bool write(OutBuffer& out) {
        record(static_cast<std::uint32_t>(out.held));
        add(out.data.data(), static_cast<std::size_t>(out.held));
        // Marks the buffer as empty again, since the next write would otherwise hand over the same
        // bytes once more.
        out.held = 0;
        return true;
    }
    // A mark (0) where a part ends.
    bool next_part(std::int64_t /*index*/) {
        // The mark puts cuts and writes in one sequence, so a part that ends elsewhere is noticed
        // even when the joined bytes are identical.
        record(0);
        return true;
    }
    // These bytes enter the content comparison but leave no entry in writes.
    bool write_bytes(const std::uint8_t* from, std::size_t count) {
        add(from, count);
        return true;
    }
    void record(std::uint32_t count) {
        if (write_count == kMaxWrites) {
            overflow = true;
            return;
        }
        writes[write_count++] = count;
    }
    void reset() {
        length = 0;
        write_count = 0;
        overflow = false;
    }
    // An overflow on either side counts as a difference, because the stored bytes are then
    // incomplete. Lengths are compared before contents, so memcmp stays within what both sides
    // hold.
    [[nodiscard]] bool same_as(const Output& other) const {
        return !overflow && !other.overflow && length == other.length &&
               write_count == other.write_count && std::memcmp(bytes, other.bytes, length) == 0 &&
               std::memcmp(writes, other.writes, write_count * sizeof writes[0]) == 0;
    }
};

struct Stages {
    Output packed;
    Output bodies;
    Output expanded;
    Output decoded;
};

// One buffer serves the stages in turn, so a stage has to be finished before the next one starts.
OutBuffer g_out;

// part_size limits the parts the squeezer cuts, and piece is the size in which PieceSource is told
// to hand input to each stage, which moves the block boundaries a core meets.
struct JobShape {
    std::int32_t part_size;
    std::size_t piece;
};

// The split and join of `input` on the active path, through the stages' drivers, each
// stage's output in `stages`; the join reads the bodies with CR LF after every 76 bytes, as
// mail may leave them.
bool run_job(const std::uint8_t* input, std::size_t length, JobShape shape, Stages& stages,
             std::uint8_t* with_line_ends) {
    OutBuffer& out = g_out;
    // A job that returned early may have left bytes in the shared buffer, and they would otherwise
    // lead the output of this one.
    out.held = 0;
    stages.packed.reset();
    {
        // Each stage runs to its end and stores its full output before the next one reads it. Any
        // other ending returns false at once, leaving the later stages with results from an
        // earlier job, so callers must test the return value first.
        EncoderDriver encoder(out, stages.packed);
        PieceSource source(input, length, shape.piece);
        if (encoder.drive(source) != EncoderDriver<Output>::End::ok) return false;
    }

    stages.bodies.reset();
    {
        SqueezerDriver squeezer(shape.part_size, part_format::kMaxParts, 20, out, stages.bodies);
        PieceSource source(stages.packed.bytes, stages.packed.length, shape.piece);
        if (squeezer.drive(source) != SqueezerDriver<Output>::End::ended) return false;
    }

    std::size_t lined = 0;
    // Bodies lie back to back here, because part ends exist only as marks in writes; lines are
    // therefore counted across parts. The CR LF follows bytes 75, 151 and so on, so 152 bytes
    // become 156.
    for (std::size_t at = 0; at < stages.bodies.length; ++at) {
        with_line_ends[lined++] = stages.bodies.bytes[at];
        if (at % 76 == 75) {
            with_line_ends[lined++] = '\r';
            with_line_ends[lined++] = '\n';
        }
    }
    stages.expanded.reset();
    {
        ExpanderDriver expander(out, stages.expanded);
        PieceSource source(with_line_ends, lined, shape.piece);
        if (expander.drive(source) != ExpanderDriver<Output>::End::done) return false;
    }

    stages.decoded.reset();
    {
        DecoderDriver decoder(out, stages.decoded);
        PieceSource source(stages.expanded.bytes, stages.expanded.length, shape.piece);
        if (decoder.drive(source) != DecoderDriver<Output>::End::done) return false;
    }
    return true;
}

enum class InputKind { random, text, runs };

void fill_input(std::uint8_t* at, std::size_t length, InputKind kind, std::uint64_t seed) {
    switch (kind) {
        case InputKind::random:
            testdata::fill_random(at, length, seed);
            break;
        case InputKind::text:
            testdata::fill_prose(at, length, seed);
            break;
        case InputKind::runs:
            testdata::fill_long_runs(at, length, seed);
            break;
    }
}

struct JobCase {
    InputKind kind;
    std::size_t length;
    JobShape shape;
};

// Runs each case on the simple path and on the given path, then compares the four stages,
// including the sizes of the individual writes.
void check_jobs(Report& report, CodePath path) {
    static std::uint8_t input[kMaxInput];
    // Two extra bytes per 76 is one in 38, so this holds even a completely filled body buffer with
    // its line ends.
    static std::uint8_t with_line_ends[kMaxText + kMaxText / 38];
    static std::uint8_t buffers[8][kMaxText];
    static Stages reference{{buffers[0], kMaxText},
                            {buffers[1], kMaxText},
                            {buffers[2], kMaxText},
                            {buffers[3], kMaxText}};
    static Stages candidate{{buffers[4], kMaxText},
                            {buffers[5], kMaxText},
                            {buffers[6], kMaxText},
                            {buffers[7], kMaxText}};
    // Lengths past the 200000-byte buffers, parts cut often, pieces of odd sizes.
    constexpr JobCase kCases[] = {
        {InputKind::random, 450001, {30000, 200000}}, {InputKind::random, 200003, {4999, 65537}},
        {InputKind::text, 420000, {77777, 200000}},   {InputKind::runs, 1000000, {15000, 200000}},
        {InputKind::runs, 300000, {5000000, 4093}},
    };
    std::uint64_t n = 0;
    for (std::uint64_t round = 0; round < kRounds; ++round) {
        for (const JobCase& job : kCases) {
            // n keeps counting across rounds, so repeated rounds get new inputs. With five cases
            // per round, different values of kSeed use separate seeds for up to 200 rounds.
            fill_input(input, job.length, job.kind, 100 + n + 1000 * kSeed);
            force_code_path(CodePath::simple);
            const bool reference_ran =
                run_job(input, job.length, job.shape, reference, with_line_ends);
            force_code_path(path);
            const bool candidate_ran =
                run_job(input, job.length, job.shape, candidate, with_line_ends);
            // The simple path is not taken on trust: its join must give back the input and its
            // expansion the packed text. The candidate is then compared with it stage by stage.
            // The order matters, since the run results are tested before the outputs are read, and
            // lengths before contents.
            if (!reference_ran || !candidate_ran || reference.decoded.length != job.length ||
                std::memcmp(reference.decoded.bytes, input, job.length) != 0 ||
                reference.expanded.length != reference.packed.length ||
                std::memcmp(reference.expanded.bytes, reference.packed.bytes,
                            reference.packed.length) != 0 ||
                !reference.packed.same_as(candidate.packed) ||
                !reference.bodies.same_as(candidate.bodies) ||
                !reference.expanded.same_as(candidate.expanded) ||
                !reference.decoded.same_as(candidate.decoded)) {
                report.fail("cores: split and join", path, n);
            }
            ++n;
        }
    }
    force_code_path(CodePath::simple);
    report.done("cores: split and join", path, n);
}

}  // namespace

// Returns 0 when no check failed. A path the processor lacks is reported as skipped and does not
// count, unless require_avx512 is set and avx512 is the one lacking; then the result is 1 and no
// check runs.
int check_fast_paths(Write write, bool require_avx512) {
    Report report(write);
    // Remembered because check_jobs forces other paths and leaves the simple one active.
    const CodePath before = active_code_path();
    if (require_avx512 && !code_path_supported(CodePath::avx512)) {
        report.text("FAIL this processor has no avx512 path\n");
        return 1;
    }
    for (const CodePath path : {CodePath::sse2, CodePath::avx2, CodePath::avx512}) {
        if (!code_path_supported(path)) {
            report.text("skip ");
            report.text(code_path_name(path).data());
            report.text(": not on this processor\n");
            continue;
        }
        // The kernel checks call these tables directly and so do not depend on the active path;
        // only check_jobs needs it to be forced.
        const PartKernels part_kernels = part_kernels_for(path);
        const CodecKernels codec_kernels = codec_kernels_for(path);
        check_squeeze(report, path, part_kernels);
        check_expand(report, path, part_kernels);
        check_pack(report, path, codec_kernels);
        check_unpack(report, path, codec_kernels);
        check_run_end(report, path, codec_kernels);
        check_jobs(report, path);
    }
    // Gives the caller back the path it had. The early return above needs no such step, as nothing
    // has been switched by then.
    force_code_path(before);
    return report.failures();
}

}  // namespace textparts::vm
