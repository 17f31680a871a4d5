# zlib for the page, which has no system zlib: the version Linux links (Debian's zlib1g-dev),
# compiled to WebAssembly from Debian's source package, unpacked under the build directory by
# scripts/debian-source.sh as cmake/isal.cmake does for ISA-L. Never Emscripten's own zlib
# port, which is fetched at build time and of another version. Defines ZLIB::ZLIB, the name
# compress/ links on every face.

# The one place the page's version is pinned; Linux's zlib1g-dev is the same version.
set(TEXTPARTS_ZLIB_DEBIAN_VERSION 1:1.2.13.dfsg-1)
set(TEXTPARTS_ZLIB_SOURCE_DIR "" CACHE PATH
    "An unpacked zlib ${TEXTPARTS_ZLIB_DEBIAN_VERSION} source tree; empty: unpack Debian's into the build directory")
if(NOT TEXTPARTS_ZLIB_SOURCE_DIR)
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source.sh zlib
            ${TEXTPARTS_ZLIB_DEBIAN_VERSION} ${CMAKE_BINARY_DIR}/third_party
        OUTPUT_VARIABLE zlib_tree OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE zlib_unpacked)
    if(NOT zlib_unpacked EQUAL 0)
        message(FATAL_ERROR "could not unpack Debian's zlib ${TEXTPARTS_ZLIB_DEBIAN_VERSION}")
    endif()
else()
    set(zlib_tree ${TEXTPARTS_ZLIB_SOURCE_DIR})
endif()

# The deflate and inflate streams that compress/ drives, and what they need: no gz* file
# functions, since nothing here opens a file.
enable_language(C)
add_library(textparts_zlib_source STATIC
    ${zlib_tree}/adler32.c
    ${zlib_tree}/crc32.c
    ${zlib_tree}/deflate.c
    ${zlib_tree}/inflate.c
    ${zlib_tree}/inftrees.c
    ${zlib_tree}/inffast.c
    ${zlib_tree}/trees.c
    ${zlib_tree}/zutil.c)
# The library's own code, with its own warnings silenced here alone; ours stay errors.
target_compile_options(textparts_zlib_source PRIVATE -w)
target_include_directories(textparts_zlib_source SYSTEM INTERFACE ${zlib_tree}
    PRIVATE ${zlib_tree})
add_library(ZLIB::ZLIB ALIAS textparts_zlib_source)
