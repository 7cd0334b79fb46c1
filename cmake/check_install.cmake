# Installs the build tree into a scratch prefix and checks that every file
# is in its place: cmake -DBUILD_DIR=... -DSTAGE=... -P check_install.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
set(expected
  "bin/cradlewise"
  "bin/cradlewise-cli"
  "libexec/cradlewise/cradlewise-verdict"
  "libexec/cradlewise/cradlewise-cli-qt"
  "share/doc/cradlewise/Cradlewise DOC.pdf"
  "share/applications/io.github.cradlewise.Cradlewise.desktop"
  "share/metainfo/io.github.cradlewise.Cradlewise.metainfo.xml"
  "share/icons/hicolor/scalable/apps/cradlewise.svg"
  "share/doc/cradlewise/copyright"
  "share/doc/cradlewise/changelog.Debian.gz"
  "share/man/man1/cradlewise.1.gz"
  "share/man/man1/cradlewise-cli.1.gz"
  "share/bash-completion/completions/cradlewise-cli"
  "share/lintian/overrides/cradlewise")
if(VISION)
  list(APPEND expected "libexec/cradlewise/cradlewise-cli-vision")
endif()
set(missing)
foreach(f IN LISTS expected)
  if(NOT EXISTS "${STAGE}/${f}")
    list(APPEND missing "${f}")
  endif()
endforeach()
# The installed command line runs from its new place.
if(NOT missing)
  execute_process(COMMAND "${STAGE}/bin/cradlewise-cli" code "1 -2 3 -1 2 -3"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\"design\": \"d1:")
    message(FATAL_ERROR "the installed cradlewise-cli did not run: ${rc} ${out}")
  endif()
endif()
file(REMOVE_RECURSE "${STAGE}")
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
message(STATUS "every file installed in its place")
