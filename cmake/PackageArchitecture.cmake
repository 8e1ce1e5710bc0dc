# Read by cpack for each package it makes on Linux: names the .deb and the .tar.gz after
# the architecture the program is built for, in Debian's words (times-table_1.0.0_arm64.deb,
# times-table-1.0.0-linux-arm64.tar.gz), also in a cross build. dpkg-architecture (package
# dpkg-dev) gives the name; without it, the .tar.gz carries the processor's name instead.
find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
set(architecture "")
if(DPKG_ARCHITECTURE_PROGRAM AND CPACK_TIMES_TABLE_TRIPLE)
  execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${CPACK_TIMES_TABLE_TRIPLE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(architecture)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
else()
  string(TOLOWER "${CPACK_TIMES_TABLE_PROCESSOR}" architecture)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${architecture})
