# CPack: a .deb and a .tar.gz on Linux, a .zip for Windows.
# With SOURCE_DATE_EPOCH set, the archives are the same from any build folder.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The times-table developers")
# Whoever builds the .deb maintains it. The default names no one: the .invalid domain is
# reserved for addresses that cannot exist, and lintian accepts it.
set(TIMES_TABLE_PACKAGE_MAINTAINER "Unnamed Packager <packager@times-table.invalid>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(CPACK_PACKAGE_CONTACT ${TIMES_TABLE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write the multiplication table of 1 to 9")
set(CPACK_PACKAGE_DESCRIPTION
    "times-table writes the multiplication table of the numbers 1 to 9 to
standard output: nine lines, each holding the nine products of its
multiplier, every product followed by a tab. Each line is flushed as it
ends. The exit status is 1 when standard output cannot be written
or closed.")
set(CPACK_STRIP_FILES ON)
# cpack stages the files by installing the one component they all belong to, so that the
# list of what it installed goes to a file of its own (install_manifest_times-table.txt),
# and the list that uninstalling reads (install_list.txt) is left alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/")
set(CPACK_SOURCE_GENERATOR "")
# Run by cpack once the files of a package are staged, before it archives them: the check
# that strip-nondeterminism is there when it will be needed, the files only the .deb
# carries, the compilers' .comment notes taken out of the program, and the same
# permissions in every package whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageContents.cmake)
set(CPACK_TIMES_TABLE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TIMES_TABLE_STATIC ${TIMES_TABLE_STATIC})
set(CPACK_TIMES_TABLE_RELEASE_DATE ${TIMES_TABLE_RELEASE_DATE})
# Run by cpack once it has made a package: the same bytes from every build machine.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproduciblePackages.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Named as Windows names its processors: x86, x64.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(AMD64|x86_64)$")
    set(CPACK_SYSTEM_NAME windows-x64)
  else()
    set(CPACK_SYSTEM_NAME windows-x86)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  # One module for every WASI runtime: no Debian package, an archive of the usual layout.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME wasm32-wasi)
  set(CPACK_TIMES_TABLE_OBJCOPY ${CMAKE_OBJCOPY})
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  if(CMAKE_VERSION VERSION_LESS 3.19)
    # CPack runs CPACK_PRE_BUILD_SCRIPTS from 3.19 on; without them a .deb would lack
    # Debian's copyright file and changelog, so older CMake makes the .tar.gz alone.
    set(CPACK_GENERATOR TGZ)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Both are named after the target's architecture, which cpack finds out.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageArchitecture.cmake)
  set(CPACK_TIMES_TABLE_TRIPLE "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(CPACK_TIMES_TABLE_PROCESSOR "${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_TIMES_TABLE_OBJCOPY ${CMAKE_OBJCOPY})
  # A static program needs nothing; a dynamic one gets its libraries from dpkg-shlibdeps.
  if(NOT TIMES_TABLE_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
