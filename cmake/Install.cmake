# Installing Cradlewise like any desktop program, and its Debian package.
#
#   bin/                          cradlewise, cradlewise-cli
#   libexec/cradlewise/           cradlewise-verdict, cradlewise-cli-qt,
#                                 cradlewise-cli-vision (found by the programs
#                                 relative to their own directory)
#   share/doc/cradlewise/         "Cradlewise DOC.pdf"
#   share/applications/           the desktop entry
#   share/metainfo/               the AppStream metadata
#   share/icons/hicolor/scalable/apps/   the icon
#   share/doc/cradlewise/         copyright, changelog.Debian.gz
#   share/man/man1/               cradlewise.1.gz, cradlewise-cli.1.gz (help2man)
#   share/bash-completion/completions/   cradlewise-cli
#   share/lintian/overrides/      cradlewise (what lintian is told to accept, and why)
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
if(TARGET cradlewise-cli-vision)
  install(TARGETS cradlewise-cli-vision RUNTIME DESTINATION libexec/cradlewise COMPONENT cradlewise)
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

# What Debian asks of every package: the copyright, the changelog (gzip -9n,
# no name or time stamp inside), a manual page for every program in bin/.
# The manual pages are made by help2man from the programs' own --help, so
# that they say what the programs say.
set(CRADLEWISE_MAINTAINER "Cradlewise developers <cradlewise@example.org>"
    CACHE STRING "The Debian package's maintainer and the changelog's signer: NAME <ADDRESS>")
set(CRADLEWISE_DEB_RELEASE 1)
set(CRADLEWISE_DEB_VERSION "${PROJECT_VERSION}-${CRADLEWISE_DEB_RELEASE}")
set(CRADLEWISE_PACKAGING_DIR "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${CRADLEWISE_PACKAGING_DIR}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CRADLEWISE_PACKAGING_DIR}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CRADLEWISE_PACKAGING_DIR}/changelog.Debian.gz
                   COMMAND gzip -9nkf changelog.Debian
                   DEPENDS ${CRADLEWISE_PACKAGING_DIR}/changelog.Debian
                   WORKING_DIRECTORY ${CRADLEWISE_PACKAGING_DIR} VERBATIM)
set(CRADLEWISE_PACKAGE_DOCS ${CRADLEWISE_PACKAGING_DIR}/changelog.Debian.gz)

find_program(CRADLEWISE_HELP2MAN help2man)
find_package(Python3 COMPONENTS Interpreter)
if(TARGET cradlewise AND TARGET cradlewise-cli AND TARGET cradlewise-cli-qt)
  if(CRADLEWISE_HELP2MAN AND Python3_Interpreter_FOUND)
    set(_make_manpage ${PROJECT_SOURCE_DIR}/packaging/make_manpage.py)
    add_custom_command(OUTPUT ${CRADLEWISE_PACKAGING_DIR}/cradlewise.1.gz
                       COMMAND ${Python3_EXECUTABLE} ${_make_manpage} --help2man ${CRADLEWISE_HELP2MAN}
                               --include ${PROJECT_SOURCE_DIR}/packaging/cradlewise.h2m
                               $<TARGET_FILE:cradlewise> ${CRADLEWISE_PACKAGING_DIR}/cradlewise.1.gz
                       DEPENDS cradlewise ${_make_manpage} ${PROJECT_SOURCE_DIR}/packaging/cradlewise.h2m VERBATIM)
    add_custom_command(OUTPUT ${CRADLEWISE_PACKAGING_DIR}/cradlewise-cli.1.gz
                       COMMAND ${Python3_EXECUTABLE} ${_make_manpage} --help2man ${CRADLEWISE_HELP2MAN}
                               --include ${PROJECT_SOURCE_DIR}/packaging/cradlewise-cli.h2m --commands
                               $<TARGET_FILE:cradlewise-cli> ${CRADLEWISE_PACKAGING_DIR}/cradlewise-cli.1.gz
                       DEPENDS cradlewise-cli cradlewise-cli-qt ${_make_manpage}
                               ${PROJECT_SOURCE_DIR}/packaging/cradlewise-cli.h2m VERBATIM)
    list(APPEND CRADLEWISE_PACKAGE_DOCS ${CRADLEWISE_PACKAGING_DIR}/cradlewise.1.gz
                                        ${CRADLEWISE_PACKAGING_DIR}/cradlewise-cli.1.gz)
    install(FILES ${CRADLEWISE_PACKAGING_DIR}/cradlewise.1.gz ${CRADLEWISE_PACKAGING_DIR}/cradlewise-cli.1.gz
            DESTINATION share/man/man1 COMPONENT cradlewise)
  else()
    message(WARNING "help2man or Python 3 not found: the manual pages are not made (scripts/setup.sh installs them)")
  endif()
endif()
add_custom_target(cradlewise_package_docs ALL DEPENDS ${CRADLEWISE_PACKAGE_DOCS})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CRADLEWISE_PACKAGING_DIR}/changelog.Debian.gz
        DESTINATION share/doc/cradlewise COMPONENT cradlewise)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION share/lintian/overrides RENAME cradlewise COMPONENT cradlewise)
if(TARGET cradlewise-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/cradlewise-cli.bash
          DESTINATION share/bash-completion/completions RENAME cradlewise-cli COMPONENT cradlewise)
endif()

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
                     -DVISION=$<TARGET_EXISTS:cradlewise-cli-vision>
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
    set_tests_properties(install.layout PROPERTIES TIMEOUT 120)
  endif()
  # The manual pages list every command and option that --help lists, and
  # nothing else; the bash completion offers the same commands and options.
  if(TARGET cradlewise AND TARGET cradlewise-cli AND CRADLEWISE_HELP2MAN AND Python3_Interpreter_FOUND)
    add_test(NAME package.manpages
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/package/check_manpages.py
                     --window $<TARGET_FILE:cradlewise> --window-page ${CRADLEWISE_PACKAGING_DIR}/cradlewise.1.gz
                     --cli $<TARGET_FILE:cradlewise-cli> --cli-page ${CRADLEWISE_PACKAGING_DIR}/cradlewise-cli.1.gz)
  endif()
  # Both describe the packaged program: only in a build of the whole of it
  # (a sanitizer build's command line lacks draw, trace and the verdict).
  if(TARGET cradlewise AND TARGET cradlewise-cli AND TARGET cradlewise-cli-qt AND TARGET cradlewise-verdict
     AND TARGET cradlewise_guide AND Python3_Interpreter_FOUND)
    add_test(NAME package.completion
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/package/check_completion.py
                     $<TARGET_FILE:cradlewise-cli> ${PROJECT_SOURCE_DIR}/packaging/cradlewise-cli.bash)
  endif()
  # The Debian package, made from this build into a scratch directory, has
  # no error or warning from lintian (skipped where lintian is missing).
  if(TARGET cradlewise AND TARGET cradlewise-cli AND TARGET cradlewise-verdict AND TARGET cradlewise_guide)
    add_test(NAME package.lintian
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_lintian.sh ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
    set_tests_properties(package.lintian PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 LABELS slow)
  endif()
endif()

# The Debian package: bash scripts/package.sh (CPack, DEB, into dist/).
# The script builds what the package holds; installing must not build every
# test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "cradlewise")
set(CPACK_PACKAGE_VENDOR "Cradlewise")
set(CPACK_PACKAGE_CONTACT "${CRADLEWISE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CRADLEWISE_DEB_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "String figure sequences: check, unravel, weave changes, verdict and drawing")
# One string, its lines at most 80 characters: CPack indents each line by a
# space, as the extended description of a Debian package wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Cradlewise checks the crossing sequence of a string figure, unravels it"
  "with three local moves, reverses the weave at chosen crossings, proves"
  "whether it is an unknot, suggests weave changes, and draws the figure."
  "With a command line for many figures at once and a user's guide.")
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
