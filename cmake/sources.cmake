# The kernels and the in-memory cores: free of I/O, so the product, the tests and the bare
# x86-64 image of tests/vm (which takes them as paths from the source root) build the same
# files.
set(TEXTPARTS_COMMON_SOURCES
    common/code_path.cpp)
set(TEXTPARTS_CODEC_CORE_SOURCES
    codec/codec_kernels.cpp
    codec/codec_kernels_avx2.cpp
    codec/codec_kernels_avx512.cpp
    codec/codec_kernels_portable.cpp
    codec/codec_kernels_sse2.cpp
    codec/decoder_core.cpp
    codec/encoder_core.cpp)
set(TEXTPARTS_PARTS_CORE_SOURCES
    parts/pair_expander.cpp
    parts/pair_squeezer.cpp
    parts/part_kernels.cpp
    parts/part_kernels_avx2.cpp
    parts/part_kernels_avx512.cpp
    parts/part_kernels_sse2.cpp)
set(TEXTPARTS_CORE_SOURCES
    ${TEXTPARTS_COMMON_SOURCES} ${TEXTPARTS_CODEC_CORE_SOURCES} ${TEXTPARTS_PARTS_CORE_SOURCES})
