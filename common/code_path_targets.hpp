#pragma once

// The fast code paths this build compiles and the processor features each one needs. The
// same list gives the `target` attribute of a path's kernels and what code_path_supported
// asks the processor for, so a kernel never uses a feature the detection has not checked.
// A path left out here is not built, has no kernels in the dispatch tables and is never
// chosen.
//
// TEXTPARTS_<PATH>_FEATURES(F, AND) applies F to each feature's name, with AND between.

#if defined(__x86_64__) || defined(_M_X64)

#define TEXTPARTS_X86_PATHS 1

// The x86-64 baseline: its kernels need no target attribute.
#define TEXTPARTS_SSE2_FEATURES(F, AND) F(sse2)
#define TEXTPARTS_AVX2_FEATURES(F, AND) \
    F(avx2) AND F(bmi)                  \
    AND F(popcnt)
// Byte compress and expand (VBMI2) and byte permutes (VBMI) besides the basics.
#define TEXTPARTS_AVX512_FEATURES(F, AND) \
    F(avx512f) AND F(avx512bw)            \
    AND F(avx512vbmi)                     \
    AND F(avx512vbmi2)                    \
    AND F(bmi)                            \
    AND F(bmi2)                           \
    AND F(popcnt)

#define TEXTPARTS_FEATURE_NAME(feature) #feature
#define TEXTPARTS_TARGET_STRING(FEATURES) FEATURES(TEXTPARTS_FEATURE_NAME, ",")
// A function compiled for a path: target("avx2,bmi,popcnt") and so on.
#define TEXTPARTS_TARGET(FEATURES) __attribute__((target(TEXTPARTS_TARGET_STRING(FEATURES))))
// A kernel's entry point: everything it calls is inlined into it, compiled for its path.
#define TEXTPARTS_KERNEL(FEATURES) \
    __attribute__((target(TEXTPARTS_TARGET_STRING(FEATURES)), flatten))

// Whether the processor has every feature of a path. The detection also asks whether the
// system saves the wider registers.
#define TEXTPARTS_CPU_SUPPORTS(feature) __builtin_cpu_supports(#feature)
#define TEXTPARTS_CPU_HAS(FEATURES) (FEATURES(TEXTPARTS_CPU_SUPPORTS, &&))

#endif
