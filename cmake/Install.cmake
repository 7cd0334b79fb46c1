# Installing Cradlewise like any desktop program, and its Debian package.
#
#   bin/                          cradlewise, cradlewise-cli
#   libexec/cradlewise/           cradlewise-verdict, cradlewise-cli-qt (found
#                                 by the programs relative to their own directory)
#   share/doc/cradlewise/         "Cradlewise DOC.pdf"
#   share/applications/           the desktop entry
#   share/metainfo/               the AppStream metadata
#   share/icons/hicolor/scalable/apps/   the icon
#
# Every install rule of the project is here; the targets are defined in
# their own directories.
include_guard(GLOBAL)

set(CRADLEWISE_APP_ID "io.github.cradlewise.Cradlewise")

if(TARGET cradlewise)
  install(TARGETS cradlewise RUNTIME DESTINATION bin COMPONENT cradlewise)
endif()
if(TARGET cradlewise-cli)
  install(TARGETS cradlewise-cli RUNTIME DESTINATION bin COMPONENT cradlewise)
endif()
if(TARGET cradlewise-verdict)
  install(TARGETS cradlewise-verdict RUNTIME DESTINATION libexec/cradlewise COMPONENT cradlewise)
endif()
if(TARGET cradlewise-cli-qt)
  install(TARGETS cradlewise-cli-qt RUNTIME DESTINATION libexec/cradlewise COMPONENT cradlewise)
endif()
if(TARGET cradlewise_guide)
  install(FILES "${CRADLEWISE_GUIDE_PDF}" DESTINATION share/doc/cradlewise COMPONENT cradlewise)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/${CRADLEWISE_APP_ID}.desktop
        DESTINATION share/applications COMPONENT cradlewise)
install(FILES ${PROJECT_SOURCE_DIR}/data/${CRADLEWISE_APP_ID}.metainfo.xml
        DESTINATION share/metainfo COMPONENT cradlewise)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/cradlewise.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT cradlewise)

# The desktop entry and the metadata are checked by the tools that the
# desktops themselves trust, when they are installed.
if(CRADLEWISE_TESTS)
  find_program(CRADLEWISE_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(CRADLEWISE_APPSTREAMCLI appstreamcli)
  if(CRADLEWISE_DESKTOP_FILE_VALIDATE)
    add_test(NAME install.desktop_entry
             COMMAND ${CRADLEWISE_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/data/${CRADLEWISE_APP_ID}.desktop)
  endif()
  if(CRADLEWISE_APPSTREAMCLI)
    # --no-net: the screenshot's address is not fetched at test time.
    add_test(NAME install.metainfo
             COMMAND ${CRADLEWISE_APPSTREAMCLI} validate --no-net --pedantic
                     ${PROJECT_SOURCE_DIR}/data/${CRADLEWISE_APP_ID}.metainfo.xml)
  endif()
  # A staged install holds every file in its place: in a build of the
  # whole program (the sanitizer builds leave the window and the guide out).
  if(TARGET cradlewise AND TARGET cradlewise-cli AND TARGET cradlewise-verdict AND TARGET cradlewise_guide)
    add_test(NAME install.layout
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSTAGE=${PROJECT_BINARY_DIR}/install-check
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
    set_tests_properties(install.layout PROPERTIES TIMEOUT 120)
  endif()
endif()

# The Debian package: bash scripts/package.sh (CPack, DEB, into dist/).
# The script builds what the package holds; installing must not build every
# test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "cradlewise")
set(CPACK_PACKAGE_VENDOR "Cradlewise")
set(CPACK_PACKAGE_CONTACT "Cradlewise developers <cradlewise@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "String figure sequences: check, unravel, weave changes, verdict and drawing")
set(CPACK_PACKAGE_DESCRIPTION
    "Cradlewise checks the crossing sequence of a string figure, unravels it with three local moves, "
    "reverses the weave at chosen crossings, proves whether it is an unknot, suggests weave changes, "
    "and draws the figure. With a command line for many figures at once and a user's guide.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};cradlewise;/")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_SOURCE_DIR}/dist")
include(CPack)
