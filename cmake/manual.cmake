# The manual page tparts.1, from doc/tparts.1.in; the date honours SOURCE_DATE_EPOCH.
# tests/manual/check_manual.sh lints it and holds it to the program's help.
string(TIMESTAMP TEXTPARTS_MANUAL_DATE "%Y-%m-%d" UTC)
set(TEXTPARTS_MANUAL_PAGE ${CMAKE_BINARY_DIR}/tparts.1)
configure_file(${PROJECT_SOURCE_DIR}/doc/tparts.1.in ${TEXTPARTS_MANUAL_PAGE} @ONLY)
if(NOT WIN32)
    install(FILES ${TEXTPARTS_MANUAL_PAGE} DESTINATION share/man/man1)
endif()
