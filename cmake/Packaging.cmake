# What `cmake --install` puts in place, and what `make package` packs into a Debian package with
# CPack: the program, its icon in the theme sizes and as SVG, the desktop entry, the AppStream
# metainfo, the man page, and the package's copyright and changelog.
include(GNUInstallDirs)

set(DUVO_APP_ID org.duvo.Duvo)
set(DUVO_HOMEPAGE "https://duvo.org/" CACHE STRING "The project's web page, named by the package")
set(DUVO_SCREENSHOT_URL "${DUVO_HOMEPAGE}screenshot.png" CACHE STRING
    "Where software centres fetch docs/screenshot.png from")
set(DUVO_PACKAGE_MAINTAINER "The Duvo developers <maintainers@duvo.org>" CACHE STRING
    "The Maintainer field of the Debian package")
# No licence has been chosen yet; the metainfo says so in SPDX's words.
set(DUVO_PROJECT_LICENSE "LicenseRef-proprietary")

# The release date the man page and the metainfo show: the day of the commit being built, so
# that a rebuild of the same commit gives the same files.
string(TIMESTAMP DUVO_RELEASE_DATE "%Y-%m-%d" UTC)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE duvo_commit_date OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE duvo_git_result ERROR_QUIET)
    if(duvo_git_result EQUAL 0 AND duvo_commit_date)
        set(DUVO_RELEASE_DATE ${duvo_commit_date})
    endif()
endif()

set(DUVO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DUVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)

# The theme's bitmap sizes are scaled from the one image at build time.
set(DUVO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(duvo-icon-sizes ${PROJECT_SOURCE_DIR}/tools/icon_sizes.cpp)
target_link_libraries(duvo-icon-sizes PRIVATE Qt6::Gui)
set(duvo_icon_files)
foreach(size ${DUVO_ICON_SIZES})
    list(APPEND duvo_icon_files ${DUVO_GENERATED_DIR}/icons/${size}x${size}/apps/duvo.png)
endforeach()
add_custom_command(OUTPUT ${duvo_icon_files}
    COMMAND duvo-icon-sizes ${PROJECT_SOURCE_DIR}/assets/logo.png ${DUVO_GENERATED_DIR}/icons
            ${DUVO_ICON_SIZES}
    DEPENDS duvo-icon-sizes ${PROJECT_SOURCE_DIR}/assets/logo.png
    COMMENT "Scaling the icon to the theme sizes" VERBATIM)

# Debian wants the man page and the changelog compressed, without a time stamp in the gzip header.
configure_file(${DUVO_PACKAGING_DIR}/duvo.1.in ${DUVO_GENERATED_DIR}/duvo.1 @ONLY)
configure_file(${DUVO_PACKAGING_DIR}/changelog ${DUVO_GENERATED_DIR}/changelog COPYONLY)
configure_file(${DUVO_PACKAGING_DIR}/${DUVO_APP_ID}.metainfo.xml.in
               ${DUVO_GENERATED_DIR}/${DUVO_APP_ID}.metainfo.xml @ONLY)
foreach(document duvo.1 changelog)
    add_custom_command(OUTPUT ${DUVO_GENERATED_DIR}/${document}.gz
        COMMAND gzip -9 -n -k -f ${DUVO_GENERATED_DIR}/${document}
        DEPENDS ${DUVO_GENERATED_DIR}/${document} VERBATIM)
endforeach()
add_custom_target(duvo_packaging_files ALL
    DEPENDS ${duvo_icon_files} ${DUVO_GENERATED_DIR}/duvo.1.gz ${DUVO_GENERATED_DIR}/changelog.gz)

# Linked as Debian links its packages: relocations read-only, symbols bound at start.
target_link_options(duvo PRIVATE -Wl,-z,relro -Wl,-z,now)
install(TARGETS duvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${DUVO_GENERATED_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/assets/duvo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${DUVO_PACKAGING_DIR}/${DUVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DUVO_GENERATED_DIR}/${DUVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DUVO_GENERATED_DIR}/duvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DUVO_PACKAGING_DIR}/copyright ${DUVO_GENERATED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/duvo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duvo)
set(CPACK_PACKAGE_VENDOR "The Duvo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast environment for writing and running Python")
set(CPACK_PACKAGE_DESCRIPTION
    "Duvo holds a file explorer, a code editor with live error hints, syntax\n"
    "colouring and completion, an output view where a running program's input\n"
    "prompts are answered in place, and a terminal, in one window. Unsaved work\n"
    "is kept every ten seconds and offered back after a crash.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DUVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DUVO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run File needs a Python interpreter, the git actions need git, and the glyphs of the pane
# buttons (the stop button's ⏹) are in no font Qt's dependencies bring; Duvo starts without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, git, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
