# What `cmake --install` installs, and the packages `cpack` makes of it: on Linux a .deb
# (tparts in bin, the back end in libexec/textparts, which only a front end runs, the manual
# page, the completions for bash, zsh and fish, the page), from the mingw build a .zip (both
# executables, the page, the README). scripts/package.sh makes both.
include(GNUInstallDirs)

set(TEXTPARTS_PAGE "" CACHE FILEPATH
    "The page's HTML file (scripts/web.sh builds it) to install and package; empty: none")
set(TEXTPARTS_ZSH_COMPLETION_DIR share/zsh/vendor-completions CACHE STRING
    "Where zsh completion functions go (Debian's zsh looks in share/zsh/vendor-completions)")

if(WIN32)
    # One folder: the executables side by side, the front end's textparts.exe by tparts.exe.
    install(TARGETS textparts RUNTIME DESTINATION bin)
    set(doc_dir .)
    set(page_dir .)
else()
    # Not on the PATH: started with arguments it only refuses, and a front end calls it by
    # its path.
    install(TARGETS textparts RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/textparts)
    set(doc_dir ${CMAKE_INSTALL_DOCDIR})
    set(page_dir ${CMAKE_INSTALL_DATADIR}/textparts)
    if(TEXTPARTS_BUILD_TPARTS)
        install(FILES ${PROJECT_SOURCE_DIR}/completions/tparts.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tparts)
        install(FILES ${PROJECT_SOURCE_DIR}/completions/_tparts
            DESTINATION ${TEXTPARTS_ZSH_COMPLETION_DIR})
        install(FILES ${PROJECT_SOURCE_DIR}/completions/tparts.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    endif()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir})
if(TEXTPARTS_PAGE)
    install(FILES ${TEXTPARTS_PAGE} DESTINATION ${page_dir})
endif()

set(CPACK_PACKAGE_NAME textparts)
set(CPACK_PACKAGE_VENDOR textparts)
set(CPACK_PACKAGE_CONTACT "textparts developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split any file into plain-text part files and join them back")
set(CPACK_PACKAGE_DESCRIPTION "tparts turns any file into numbered plain-text part files that \
pass through channels carrying text only, checks such a set and joins it back, byte for byte; \
textparts is the back end a separate front end runs; the page does the same in a browser.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The libraries the executables need, as dpkg-shlibdeps finds them (dpkg-dev).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
