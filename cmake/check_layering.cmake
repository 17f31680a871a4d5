# Fails when a subsystem includes a header of one it may not use. The layers, lowest first:
# common; platform; codec and parts, which don't use one another; sets (what the front ends
# and the program share about sets: size levels and the fit, names, checksum lines, the
# streams that chain the cores, the walk over a set), which opens no file and so does
# without platform, on codec and parts; settings (file.ini), on platform and the size
# levels of sets; then the three front ends, which don't use one
# another and which nothing uses: app (the program) and cli (tparts) on every subsystem, and
# web (the browser page, which opens no file and reads no file.ini, on codec, parts and sets).
# recovery (recovery parts, on ISA-L) opens no file either and sits on codec, parts and sets;
# cli and web may use it, app (the program) may not.
# compress (gzip streams over zlib) opens no file and sits on common, codec, parts and sets;
# cli and web may use it, app may not.
# platform/sha256.hpp stands for libcrypto, which only tparts links: outside platform/, cli
# alone may include it. Inside cli/, only cli/main.cpp and cli/commands/ include cli/commands/.
# Run as: cmake -DSOURCE_DIR=<root> [-DSTAMP=<file>] -P check_layering.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_common common)
set(allowed_platform common platform)
set(allowed_settings common platform sets settings)
set(allowed_codec common platform codec)
set(allowed_parts common platform parts)
set(allowed_sets common codec parts sets)
set(allowed_recovery common codec parts sets recovery)
set(allowed_compress common codec parts sets compress)
set(allowed_app common platform settings codec parts sets app)
set(allowed_cli common platform settings codec parts sets recovery compress cli)
set(allowed_web common codec parts sets recovery compress web)

set(failures "")
foreach(subsystem common platform settings codec parts sets recovery compress app cli web)
    # cli/ keeps its parts in folders; the others are flat (web/ holds node_modules too).
    set(glob GLOB)
    if(subsystem STREQUAL "cli")
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} files ${SOURCE_DIR}/${subsystem}/*.cpp ${SOURCE_DIR}/${subsystem}/*.hpp)
    foreach(file ${files})
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*" "\\1" used "${line}")
            if(NOT used IN_LIST allowed_${subsystem}
                    OR (line MATCHES "\"platform/sha256\\.hpp\"" AND NOT subsystem MATCHES "^(platform|cli)$"))
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
                string(APPEND failures "\n  ${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
# Within cli/, the commands sit on top: no other folder of it uses one.
file(GLOB_RECURSE below_commands ${SOURCE_DIR}/cli/*/*.cpp ${SOURCE_DIR}/cli/*/*.hpp)
list(FILTER below_commands EXCLUDE REGEX "/cli/commands/")
foreach(file ${below_commands})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"cli/commands/")
    foreach(line ${includes})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND failures "\n  ${shown}: ${line} (only cli/commands/ and cli/main.cpp use it)")
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Includes against the layering "
        "(common < platform < codec, parts < app, cli; codec, parts < sets < settings, app, cli, web;"
        " sets < recovery < cli, web;"
        " sets < compress < cli, web;"
        " platform < settings < app, cli;"
        " platform/sha256.hpp for cli only):${failures}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
