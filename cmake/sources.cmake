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
# The rest of each subsystem that opens no file: the rebuilt file's name, headers, set names
# and the set check with its sentences. With the cores and sets/ they are all the browser
# page builds (web/).
set(TEXTPARTS_CODEC_FILE_FREE_SOURCES
    codec/output_name.cpp)
set(TEXTPARTS_PARTS_FILE_FREE_SOURCES
    parts/header.cpp
    parts/set_check.cpp
    parts/set_faults.cpp
    parts/set_name.cpp)
# sets: what the front ends share about sets and their files, above codec and parts: file
# names, part names, checksum lines. Free of I/O, so the page builds it too.
set(TEXTPARTS_SETS_SOURCES
    sets/channel_text.cpp
    sets/checksum_line.cpp
    sets/compressed_sets.cpp
    sets/core_streams.cpp
    sets/fault_words.cpp
    sets/file_names.cpp
    sets/fit.cpp
    sets/part_names.cpp
    sets/pasted_text.cpp
    sets/set_code_check.cpp
    sets/set_count.cpp
    sets/size_choice.cpp)
