# Fails when a subsystem includes a header of one it may not use. The layers, lowest first:
# common; platform; settings, codec and parts, which don't use one another; then the two
# front ends, app (the program) and web (the browser page, which opens no file and so
# does without platform), which don't use one another either.
# Run as: cmake -DSOURCE_DIR=<root> [-DSTAMP=<file>] -P check_layering.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_common common)
set(allowed_platform common platform)
set(allowed_settings common platform settings)
set(allowed_codec common platform codec)
set(allowed_parts common platform parts)
set(allowed_app common platform settings codec parts app)
set(allowed_web common settings codec parts web)

set(failures "")
foreach(subsystem common platform settings codec parts app web)
    file(GLOB files ${SOURCE_DIR}/${subsystem}/*.cpp ${SOURCE_DIR}/${subsystem}/*.hpp)
    foreach(file ${files})
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*" "\\1" used "${line}")
            if(NOT used IN_LIST allowed_${subsystem})
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
                string(APPEND failures "\n  ${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Includes against the layering "
        "(common < platform < settings, codec, parts < app; settings, codec, parts < web):"
        "${failures}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
