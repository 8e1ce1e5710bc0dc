# Read by cpack for the .tar.gz it makes on Linux: names it after the architecture the
# program is built for, in Debian's words (times-table-VERSION-linux-arm64.tar.gz), also in a
# cross build. dpkg-architecture (package dpkg-dev) gives the name; without it, the
# .tar.gz carries the processor's name instead.
find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
set(architecture "")
if(DPKG_ARCHITECTURE_PROGRAM AND CPACK_TIMES_TABLE_TRIPLE)
  execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${CPACK_TIMES_TABLE_TRIPLE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT architecture)
  string(TOLOWER "${CPACK_TIMES_TABLE_PROCESSOR}" architecture)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${architecture})
