# ISA-L's erasure code for recovery/, one version on every face. The Linux build links
# Debian's libisal-dev (its AVX2, AVX-512 and GFNI paths); the MinGW build and the page, which
# Debian gives no ISA-L, compile the same version's portable C paths from Debian's source
# package, unpacked under the build directory by scripts/debian-source.sh.
# Defines the target textparts_isal (an alias of the one in use) and TEXTPARTS_ISAL_FACE,
# "system" or "portable".

# The one place the version is pinned: Debian's package version, whose upstream part the
# system's libisal must also have.
set(TEXTPARTS_ISAL_DEBIAN_VERSION 2.30.0-5)
string(REGEX REPLACE "-[^-]*$" "" TEXTPARTS_ISAL_VERSION ${TEXTPARTS_ISAL_DEBIAN_VERSION})

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
    set(TEXTPARTS_ISAL_FACE system)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET GLOBAL libisal)
    if(NOT ISAL_VERSION VERSION_EQUAL TEXTPARTS_ISAL_VERSION)
        message(FATAL_ERROR "libisal ${ISAL_VERSION} is installed; recovery parts are made with "
            "${TEXTPARTS_ISAL_VERSION} on every face (cmake/isal.cmake)")
    endif()
    add_library(textparts_isal ALIAS PkgConfig::ISAL)
    return()
endif()

set(TEXTPARTS_ISAL_FACE portable)
set(TEXTPARTS_ISAL_SOURCE_DIR "" CACHE PATH
    "An unpacked libisal ${TEXTPARTS_ISAL_DEBIAN_VERSION} source tree; empty: unpack Debian's into the build directory")
if(NOT TEXTPARTS_ISAL_SOURCE_DIR)
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source.sh libisal
            ${TEXTPARTS_ISAL_DEBIAN_VERSION} ${CMAKE_BINARY_DIR}/third_party
        OUTPUT_VARIABLE isal_tree OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE isal_unpacked)
    if(NOT isal_unpacked EQUAL 0)
        message(FATAL_ERROR "could not unpack Debian's libisal ${TEXTPARTS_ISAL_DEBIAN_VERSION}")
    endif()
else()
    set(isal_tree ${TEXTPARTS_ISAL_SOURCE_DIR})
endif()

# Only the portable erasure code and CRC-32 that recovery/ calls: ec_base.c (the tables, the
# matrices, the base encode), crc_base.c, and the aliases that make the base paths the
# library's entry points, as ISA-L's own build does where it has no assembly (the CRC
# aliases name the CRC-64 paths too, hence crc64_base.c).
enable_language(C)
add_library(textparts_isal_portable STATIC
    ${isal_tree}/erasure_code/ec_base.c
    ${isal_tree}/erasure_code/ec_base_aliases.c
    ${isal_tree}/crc/crc_base.c
    ${isal_tree}/crc/crc64_base.c
    ${isal_tree}/crc/crc_base_aliases.c)
# The library's own code, with its own warnings silenced here alone; ours stay errors.
target_compile_options(textparts_isal_portable PRIVATE -w)
# The headers as Debian installs them, <isa-l/erasure_code.h>.
set(isal_include ${CMAKE_BINARY_DIR}/third_party/isal-include)
file(MAKE_DIRECTORY ${isal_include})
file(CREATE_LINK ${isal_tree}/include ${isal_include}/isa-l SYMBOLIC)
target_include_directories(textparts_isal_portable PRIVATE ${isal_tree}/include
    INTERFACE ${isal_include})
add_library(textparts_isal ALIAS textparts_isal_portable)
