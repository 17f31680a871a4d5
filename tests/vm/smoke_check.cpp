// The harness's own check: the emulated processor has the AVX-512 parts the program uses,
// the boot code turned their registers on, and the byte compress, expand, permute and
// compare instructions give what plain loops give on the same inputs.
//
// Bochs 2.7 gets two of them wrong in ways worked out from its results and its source:
// a byte compress with all 64 mask bits set keeps nothing (its store mask is 1 << 64,
// minus 1), and a byte expand from memory loads only the bytes under the mask, not the
// first popcount(mask) bytes. An answer that is wrong in exactly that way is noted, not
// failed, so the harness stays usable; any other wrong answer fails.

#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

#include "tests/vm/runtime.hpp"

#define SMOKE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"), noinline))

namespace {

vm_writer output = nullptr;
int failures = 0;

void write_text(const char* text) {
    unsigned long length = 0;
    while (text[length] != '\0') ++length;
    output(text, length);
}

char hex_digit(unsigned value) {
    return static_cast<char>(value < 10 ? '0' + value : 'a' + (value - 10));
}

void write_hex(std::uint64_t value) {
    char text[18] = {'0', 'x'};
    for (int i = 0; i < 16; ++i) text[2 + i] = hex_digit((value >> (60 - 4 * i)) & 0xF);
    output(text, sizeof text);
}

void write_decimal(unsigned value) {
    char text[10];
    unsigned count = 0;
    do {
        text[sizeof text - 1 - count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    output(text + sizeof text - count, count);
}

void report(bool passed, const char* name) {
    write_text(passed ? "ok   " : "FAIL ");
    write_text(name);
    write_text("\n");
    if (!passed) ++failures;
}

struct Bytes {
    alignas(64) std::uint8_t b[64];
};

void write_bytes(const char* label, const Bytes& bytes) {
    write_text(label);
    char text[2 * 64 + 1];
    for (int i = 0; i < 64; ++i) {
        text[2 * i] = hex_digit(bytes.b[i] >> 4);
        text[2 * i + 1] = hex_digit(bytes.b[i] & 0xFu);
    }
    text[2 * 64] = '\n';
    output(text, sizeof text);
}

bool same(const Bytes& left, const Bytes& right) {
    for (int i = 0; i < 64; ++i) {
        if (left.b[i] != right.b[i]) return false;
    }
    return true;
}

// One instruction form over many inputs.
struct Tally {
    const char* name;
    // Bochs 2.7's wrong answer, described; null where it has none.
    const char* emulator_fault = nullptr;
    bool passed = true;
    unsigned rounds = 0;
    unsigned faulty_rounds = 0;
};

// `fault` is the answer the emulator's known fault gives, if there is one for this form.
void compare(Tally& tally, std::uint64_t mask, const Bytes& in, const Bytes& got, const Bytes& want,
             const Bytes* fault = nullptr) {
    ++tally.rounds;
    if (!tally.passed || same(got, want)) return;
    if (fault != nullptr && same(got, *fault)) {
        ++tally.faulty_rounds;
        return;
    }
    tally.passed = false;
    write_text("  ");
    write_text(tally.name);
    write_text(" differs, mask ");
    write_hex(mask);
    write_text(", bytes lowest first\n");
    write_bytes("  in   ", in);
    write_bytes("  got  ", got);
    write_bytes("  want ", want);
}

void finish(const Tally& tally) {
    report(tally.passed, tally.name);
    if (tally.passed && tally.faulty_rounds > 0) {
        write_text("     Bochs fault in ");
        write_decimal(tally.faulty_rounds);
        write_text(" of ");
        write_decimal(tally.rounds);
        write_text(" rounds: ");
        write_text(tally.emulator_fault);
        write_text("\n");
    }
}

// Read through a volatile so the compiler cannot work the results out ahead of time and
// check itself instead of the processor.
volatile std::uint64_t seed = 0x9E3779B97F4A7C15u;

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    Bytes bytes() {
        Bytes out;
        for (int i = 0; i < 64; i += 8) {
            const std::uint64_t word = next();
            for (int j = 0; j < 8; ++j) out.b[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
        return out;
    }
};

SMOKE_AVX512 Bytes vector_compress(std::uint64_t mask, const Bytes& in) {
    Bytes out;
    _mm512_store_si512(out.b, _mm512_maskz_compress_epi8(mask, _mm512_load_si512(in.b)));
    return out;
}

SMOKE_AVX512 Bytes vector_compress_store(std::uint64_t mask, const Bytes& in, const Bytes& before) {
    Bytes out = before;
    _mm512_mask_compressstoreu_epi8(out.b, mask, _mm512_load_si512(in.b));
    return out;
}

SMOKE_AVX512 Bytes vector_expand(std::uint64_t mask, const Bytes& in) {
    __m512i value = _mm512_load_si512(in.b);
    // Keeps the load out of the expand: the form that reads memory is checked on its own.
    asm("" : "+v"(value));
    Bytes out;
    _mm512_store_si512(out.b, _mm512_maskz_expand_epi8(mask, value));
    return out;
}

SMOKE_AVX512 Bytes vector_expand_load(std::uint64_t mask, const Bytes& in) {
    Bytes out;
    _mm512_store_si512(out.b, _mm512_maskz_expandloadu_epi8(mask, in.b));
    return out;
}

// GCC 12's header fills the unused operand from a self-initialised variable, which its own
// uninitialised-use check then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
SMOKE_AVX512 Bytes vector_permute(const Bytes& index, const Bytes& in) {
    Bytes out;
    _mm512_store_si512(
        out.b, _mm512_permutexvar_epi8(_mm512_load_si512(index.b), _mm512_load_si512(in.b)));
    return out;
}
#pragma GCC diagnostic pop

SMOKE_AVX512 std::uint64_t vector_equal(const Bytes& left, const Bytes& right) {
    return _mm512_cmpeq_epi8_mask(_mm512_load_si512(left.b), _mm512_load_si512(right.b));
}

// Through the upper sixteen registers, which only work when XCR0 enables them.
SMOKE_AVX512 Bytes through_zmm31(const Bytes& in) {
    Bytes out;
    asm volatile("vmovdqu64 %1, %%zmm31\n\tvmovdqu64 %%zmm31, %0"
                 : "=m"(out.b)
                 : "m"(in.b)
                 : "xmm31");
    return out;
}

Bytes plain_compress(std::uint64_t mask, const Bytes& in, const Bytes& before) {
    Bytes out = before;
    int kept = 0;
    for (int i = 0; i < 64; ++i) {
        if ((mask >> i) & 1) out.b[kept++] = in.b[i];
    }
    return out;
}

Bytes plain_expand(std::uint64_t mask, const Bytes& in) {
    Bytes out{};
    int taken = 0;
    for (int i = 0; i < 64; ++i) {
        if ((mask >> i) & 1) out.b[i] = in.b[taken++];
    }
    return out;
}

Bytes plain_under_mask(std::uint64_t mask, const Bytes& in) {
    Bytes out{};
    for (int i = 0; i < 64; ++i) {
        if ((mask >> i) & 1) out.b[i] = in.b[i];
    }
    return out;
}

Bytes plain_permute(const Bytes& index, const Bytes& in) {
    Bytes out;
    for (int i = 0; i < 64; ++i) out.b[i] = in.b[index.b[i] & 63];
    return out;
}

std::uint64_t plain_equal(const Bytes& left, const Bytes& right) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        if (left.b[i] == right.b[i]) mask |= std::uint64_t{1} << i;
    }
    return mask;
}

// Masks with long runs and empty and full ones too, not only coin flips.
std::uint64_t mask_for(Random& random, int round) {
    switch (round % 4) {
        case 0:
            return random.next();
        case 1:
            return random.next() & random.next() & random.next();
        case 2:
            return round % 8 == 2 ? 0 : ~std::uint64_t{0};
        default:
            return ~std::uint64_t{0} << (random.next() % 64);
    }
}

constexpr int kRounds = 256;

void check_processor() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool has_leaf7 = __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0;
    report(has_leaf7 && ((b >> 16) & 1) != 0, "cpuid: avx512f");
    report(has_leaf7 && ((b >> 30) & 1) != 0, "cpuid: avx512bw");
    report(has_leaf7 && ((c >> 1) & 1) != 0, "cpuid: avx512vbmi");
    report(has_leaf7 && ((c >> 6) & 1) != 0, "cpuid: avx512vbmi2");

    __get_cpuid(1, &a, &b, &c, &d);
    const bool osxsave = ((c >> 27) & 1) != 0;
    report(osxsave, "cr4.osxsave set");
    std::uint64_t xcr0 = 0;
    if (osxsave) {
        unsigned low = 0, high = 0;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (std::uint64_t{high} << 32) | low;
    }
    report((xcr0 & 0xE7) == 0xE7, "xcr0: x87, sse, avx, opmask, zmm state on");

    __builtin_cpu_init();
    report(__builtin_cpu_supports("avx2") != 0, "__builtin_cpu_supports(avx2)");
    report(__builtin_cpu_supports("avx512f") != 0, "__builtin_cpu_supports(avx512f)");
    report(__builtin_cpu_supports("avx512bw") != 0, "__builtin_cpu_supports(avx512bw)");
    report(__builtin_cpu_supports("avx512vbmi") != 0, "__builtin_cpu_supports(avx512vbmi)");
    report(__builtin_cpu_supports("avx512vbmi2") != 0, "__builtin_cpu_supports(avx512vbmi2)");
}

void check_instructions() {
    constexpr const char* kCompressFault = "keeps nothing when all 64 mask bits are set";
    Tally compress{"_mm512_maskz_compress_epi8", kCompressFault};
    Tally compress_store{"_mm512_mask_compressstoreu_epi8", kCompressFault};
    Tally expand{"_mm512_maskz_expand_epi8"};
    Tally expand_load{"_mm512_maskz_expandloadu_epi8",
                      "loads the bytes under the mask, not the first popcount(mask)"};
    Tally permute{"_mm512_permutexvar_epi8"};
    bool equal = true, upper = true;

    Random random{seed};
    const Bytes zeros{};
    for (int round = 0; round < kRounds; ++round) {
        const std::uint64_t mask = mask_for(random, round);
        const Bytes in = random.bytes();
        const Bytes index = random.bytes();
        const Bytes before = random.bytes();

        const Bytes* no_compress = mask == ~std::uint64_t{0} ? &zeros : nullptr;
        compare(compress, mask, in, vector_compress(mask, in), plain_compress(mask, in, zeros),
                no_compress);
        const Bytes* no_store = mask == ~std::uint64_t{0} ? &before : nullptr;
        compare(compress_store, mask, in, vector_compress_store(mask, in, before),
                plain_compress(mask, in, before), no_store);
        compare(expand, mask, in, vector_expand(mask, in), plain_expand(mask, in));
        const Bytes expand_under_mask = plain_expand(mask, plain_under_mask(mask, in));
        compare(expand_load, mask, in, vector_expand_load(mask, in), plain_expand(mask, in),
                &expand_under_mask);
        compare(permute, mask, in, vector_permute(index, in), plain_permute(index, in));
        if (!permute.passed && permute.rounds == static_cast<unsigned>(round + 1)) {
            write_bytes("  index ", index);
        }

        // Equal where the mask says, unequal elsewhere.
        Bytes other = in;
        for (int i = 0; i < 64; ++i) {
            if (((mask >> i) & 1) == 0) other.b[i] = static_cast<std::uint8_t>(in.b[i] ^ 0x5A);
        }
        const std::uint64_t vector_mask = vector_equal(in, other);
        if (equal && (vector_mask != plain_equal(in, other) || vector_mask != mask)) {
            equal = false;
            write_text("  compare gives ");
            write_hex(vector_mask);
            write_text(" for mask ");
            write_hex(mask);
            write_text("\n");
        }
        if (upper && !same(through_zmm31(in), in)) upper = false;
    }
    finish(compress);
    finish(compress_store);
    finish(expand);
    finish(expand_load);
    finish(permute);
    report(equal, "_mm512_cmpeq_epi8_mask");
    report(upper, "zmm31 holds 64 bytes");
}

}  // namespace

extern "C" int run_vm_checks(vm_writer write) {
    output = write;
    failures = 0;
    check_processor();
    // Without the instructions the rest would only fault.
    if (failures == 0) check_instructions();
    return failures;
}
